// Cost of one fixed physics step in a busy arena (200 walking characters among 100 walls, 300
// moving trigger spheres) and of overlap-sphere and ray queries against it, both with nothing
// moved since the step and, as in a match, with a body turned before each query; and of a bot's
// look for an enemy when the characters crowd together as they do in the middle of a match.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace arena {
namespace {

constexpr float kStep = 0.02f;
constexpr float kHalfArena = 60;

struct Arena {
    std::unique_ptr<World> world = std::make_unique<World>(WorldOptions{"bench"});
    PhysicsWorld* physics = nullptr;
    std::vector<Rigidbody*> characters;
    std::vector<Vector3> headings;
    std::vector<Rigidbody*> shots;
    long steps = 0;

    // crowd: the characters stand 1.5 apart in a 30 by 30 square instead of across the arena.
    explicit Arena(bool crowd = false) {
        World::Scope scope(*world);
        physics = &EnsurePhysics(*world);
        physics->IgnoreLayerCollision(8, 8);
        RandomGenerator random(7);
        GameObject& floor = world->CreateGameObject("Floor");
        floor.transform().SetPosition(Vector3(0, -0.5f, 0));
        floor.AddComponent<BoxCollider>().SetSize(
            Vector3(2 * kHalfArena + 10, 1, 2 * kHalfArena + 10));
        for (int i = 0; i < 100; ++i) {
            GameObject& wall = world->CreateGameObject("Wall");
            wall.SetTag("Wall");
            wall.transform().SetPosition(Vector3(random.Range(-kHalfArena, kHalfArena), 1,
                                                 random.Range(-kHalfArena, kHalfArena)));
            wall.transform().SetEulerAngles(Vector3(0, random.Range(0.0f, 180.0f), 0));
            wall.AddComponent<BoxCollider>().SetSize(Vector3(4, 2, 0.4f));
        }
        for (int i = 0; i < 200; ++i) {
            GameObject& c = world->CreateGameObject("Character");
            c.SetLayer(8);
            const float spacing = crowd ? 1.5f : 5.0f;
            c.transform().SetPosition(Vector3(-10 * spacing + (i % 20) * spacing, 0.05f,
                                              -10 * spacing + (i / 20) * 2 * spacing));
            auto& cap = c.AddComponent<CapsuleCollider>();
            cap.SetCenter(Vector3(0, 1, 0));
            auto& rb = c.AddComponent<Rigidbody>();
            rb.SetFreezeRotation(glm::bvec3(true, false, true));
            characters.push_back(&rb);
            float a = random.Range(0.0f, 2 * Math::PI);
            headings.emplace_back(std::sin(a), 0, std::cos(a));
        }
        for (int i = 0; i < 300; ++i) {
            GameObject& s = world->CreateGameObject("Shot");
            s.transform().SetPosition(Vector3(random.Range(-kHalfArena, kHalfArena), 1,
                                              random.Range(-kHalfArena, kHalfArena)));
            auto& sphere = s.AddComponent<SphereCollider>();
            sphere.SetRadius(0.3f);
            sphere.SetIsTrigger(true);
            auto& rb = s.AddComponent<Rigidbody>();
            rb.SetUseGravity(false);
            float a = random.Range(0.0f, 2 * Math::PI);
            rb.SetVelocity(Vector3(std::sin(a), 0, std::cos(a)) * 20.0f);
            shots.push_back(&rb);
        }
        for (int i = 0; i < 50; ++i)
            Step();
    }

    // What gameplay does before each step, then the step itself.
    void Step() {
        World::Scope scope(*world);
        bool turn = steps % 50 == 0;
        for (size_t i = 0; i < characters.size(); ++i) {
            if (turn) headings[i] = Vector3(-headings[i].z, 0, headings[i].x);
            Rigidbody& rb = *characters[i];
            Vector3 change = headings[i] * 4.0f - rb.velocity();
            rb.AddVelocityChange(Vector3(change.x, 0, change.z));
        }
        for (Rigidbody* rb : shots) {
            Vector3 p = rb->position();
            Vector3 v = rb->velocity();
            if (std::fabs(p.x) > kHalfArena && p.x * v.x > 0) v.x = -v.x;
            if (std::fabs(p.z) > kHalfArena && p.z * v.z > 0) v.z = -v.z;
            rb->SetVelocity(v);
        }
        physics->FixedStep(*world, kStep);
        ++steps;
    }
};

void BM_FixedStep(benchmark::State& state) {
    Arena arena;
    for (auto _ : state)
        arena.Step();
    auto stats = arena.physics->stats();
    state.counters["bodies"] = stats.bodies;
    state.counters["collisionPairs"] = stats.collisionPairs;
    state.counters["triggerPairs"] = stats.triggerPairs;
    state.counters["sweeps"] = stats.sweeps;
}
BENCHMARK(BM_FixedStep)->Unit(benchmark::kMicrosecond);

// 1000 overlap spheres of radius 2 around the characters, as bots looking for enemies do: with
// nothing moved since the step (0), and with the previous query's character turned, so that
// every query first brings that body up to date (1).
void BM_OverlapSphere1000(benchmark::State& state) {
    Arena arena;
    const bool turn = state.range(0) != 0;
    World::Scope scope(*arena.world);
    size_t found = 0;
    float heading = 0;
    for (auto _ : state) {
        heading += 1;
        for (int i = 0; i < 1000; ++i) {
            Rigidbody* rb = arena.characters[static_cast<size_t>(i) % arena.characters.size()];
            found += arena.physics->OverlapSphere(rb->position() + Vector3(0, 1, 0), 2).size();
            if (turn) rb->transform().SetEulerAngles(Vector3(0, heading, 0));
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_OverlapSphere1000)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reports one item per query, and the time of one as "per_query".
void CountQueries(benchmark::State& state, size_t count) {
    const double queries = static_cast<double>(count);
    state.SetItemsProcessed(static_cast<int64_t>(count));
    state.counters["per_query"] =
        benchmark::Counter(queries, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What bots do between two steps: each character in turn looks for enemies within 6 units and
// then turns, so every query follows a moved transform and (with the sync on) must see it. One
// item is one query.
void BM_OverlapSphereAfterMove(benchmark::State& state) {
    Arena arena;
    World::Scope scope(*arena.world);
    size_t found = 0;
    float heading = 0;
    for (auto _ : state) {
        heading += 1;
        for (Rigidbody* rb : arena.characters) {
            Vector3 c = rb->position();
            found += arena.physics->OverlapSphere(c + Vector3(0, 1, 0), 6).size();
            rb->transform().SetEulerAngles(Vector3(0, heading, 0));
        }
    }
    benchmark::DoNotOptimize(found);
    CountQueries(state, state.iterations() * arena.characters.size());
}
BENCHMARK(BM_OverlapSphereAfterMove)->Unit(benchmark::kMicrosecond);

// What a bot's look for an enemy is: the first collider within 6 units (in OverlapSphere's
// order) that belongs to another character, each query following a turned body. Here every
// character but the asker is taken, so the query stops at the first one it meets after the
// floor and the walls. One item is one query.
void BM_FirstOverlapAfterMove(benchmark::State& state) {
    Arena arena(state.range(0) != 0);
    World::Scope scope(*arena.world);
    size_t found = 0;
    float heading = 0;
    for (auto _ : state) {
        heading += 1;
        for (Rigidbody* rb : arena.characters) {
            GameObject* self = &rb->gameObject();
            Collider* hit =
                arena.physics->FirstOverlap(rb->position() + Vector3(0, 1, 0), 6, [&](Collider& c) {
                    return c.gameObject().layer() == 8 && &c.gameObject() != self;
                });
            found += hit != nullptr;
            rb->transform().SetEulerAngles(Vector3(0, heading, 0));
        }
    }
    benchmark::DoNotOptimize(found);
    CountQueries(state, state.iterations() * arena.characters.size());
}
// Arg 1: in the crowd, where each query meets dozens of characters.
BENCHMARK(BM_FirstOverlapAfterMove)
    ->ArgName("crowd")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The same with the moving characters stepped between rounds, as frames alternate steps and
// queries.
void BM_StepThenQueries(benchmark::State& state) {
    Arena arena;
    World::Scope scope(*arena.world);
    size_t found = 0;
    for (auto _ : state) {
        arena.Step();
        for (Rigidbody* rb : arena.characters) {
            Vector3 c = rb->position();
            found += arena.physics->OverlapSphere(c + Vector3(0, 1, 0), 6).size();
            rb->transform().SetEulerAngles(Vector3(0, static_cast<float>(arena.steps), 0));
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_StepThenQueries)->Unit(benchmark::kMicrosecond);

// 1000 ray casts of length 20 from the characters, collecting every hit.
void BM_RaycastAll1000(benchmark::State& state) {
    Arena arena;
    arena.physics->SetAutoSyncTransforms(false);
    World::Scope scope(*arena.world);
    size_t found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            size_t k = static_cast<size_t>(i) % arena.characters.size();
            Vector3 c = arena.characters[k]->position() + Vector3(0, 1, 0);
            found += arena.physics->RaycastAll(c, arena.headings[k], 20).size();
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_RaycastAll1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace arena
