// Components shared by the engine tests: they record the hooks they receive.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace arena::test {

// Every hook appends "<object>.<hook>" to a per-world journal.
struct Journal {
    // One journal per world, so the lines keep the order of hooks across different objects.
    std::vector<std::string> lines;
};

// Returns the world's own list by reference, so a caller can read or clear it in place.
inline std::vector<std::string>& JournalOf(World& w) {
    return w.Global<Journal>().lines;
}

class Recorder : public Behaviour {
public:
    std::string label;
    Ref<GameObject> target;
    int hits = 0;

    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

private:
    void Log(const char* hook) {
        // An unlabelled component writes its object's name, looked up when the hook runs; the
        // label "x" gives "x.Awake".
        JournalOf(world()).push_back((label.empty() ? gameObject().name() : label) + "." + hook);
    }
};

class Counter : public Behaviour {
public:
    int updates = 0;
    void Update() override { ++updates; }
};

inline void RegisterTestComponents(ComponentRegistry& r) {
    // Each name is paired with the member it fills, and the calls chain; a new loadable field has
    // to be added here.
    r.Register<Recorder>("Recorder", [](FieldReader& f, Recorder& c) {
        f("label", c.label)("target", c.target)("hits", c.hits);
    });
    r.Register<Counter>("Counter");
}

inline WorldOptions TestWorldOptions(std::string name = "test") {
    WorldOptions o;
    o.name = std::move(name);
    // The two literals are joined by the compiler, so ARENA_TEST_DATA_DIR must expand to a string
    // literal.
    o.contentDir = ARENA_TEST_DATA_DIR "/engine";
    return o;
}

}  // namespace arena::test
