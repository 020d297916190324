/*
 * Tests how a World builds objects from JSON scenes and templates. The fixture registers component
 * and asset types together with functions that read their fields; the tests then load by name and
 * inspect the resulting objects, the journal of hooks and the captured log. They cover references
 * between assets and objects, later instances copied from a template, error messages, refused
 * names and objects that survive a scene change.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "test_components.h"

namespace arena::test {
namespace {

// The pointer to another record lets the test data form a cycle.
struct TestRecord : Asset {
    int power = 0;
    TestRecord* next = nullptr;
};

// Has one field for each way JSON can refer to something: an asset, a template by name, and a
// component in the same scene or template.
class Holder : public Behaviour {
public:
    TestRecord* record = nullptr;
    TemplateName spawn;
    Ref<Recorder> buddy;
};

// Keeps one instance per world, as the long-lived managers do.
class Solo : public Behaviour {
public:
    struct Slot {
        Ref<Solo> instance;
    };
    void Awake() override {
        auto& slot = world().Global<Slot>();
        // A second Solo finds the slot taken, destroys its own object and leaves the slot alone.
        // Since the slot holds a Ref, it reads as empty once its Solo is gone, and a new one can
        // then take over.
        if (slot.instance && slot.instance.get() != this) {
            world().Destroy(&gameObject());
            return;
        }
        slot.instance = this;
        world().DontDestroyOnLoad(gameObject());
    }
};

// Holds what a copy could not share: a template with one is built from its JSON every time.
class Owner : public Behaviour {
public:
    std::unique_ptr<int> value;
};

// An object and everything below it, as far as a copy must keep it.
std::string Describe(const GameObject& o) {
    const Transform& t = o.transform();
    auto text = [](Vector3 v) {
        char buffer[64];
        // Adding 0.0f turns a negative zero into a positive one, which %g would otherwise print as
        // "-0", making equal transforms look different.
        std::snprintf(buffer, sizeof buffer, "(%g %g %g)", v.x + 0.0f, v.y + 0.0f, v.z + 0.0f);
        return std::string(buffer);
    };
    std::string s = o.name() + " tag " + o.tag() + " layer " + std::to_string(o.layer()) +
                    (o.activeSelf() ? "" : " inactive") + " at " + text(t.localPosition()) +
                    " turned " + text(t.localEulerAngles()) + " scaled " + text(t.localScale());
    for (const auto& c : o.components()) {
        // The transform's values are already in the text above.
        if (c.get() == &t) continue;
        s += " [" + c->typeName();
        if (auto* r = dynamic_cast<const Recorder*>(c.get()))
            s += " " + r->label + " " + std::to_string(r->hits);
        s += "]";
    }
    // Children are described inside braces in the order of the tree, so a wrong parent or order
    // changes the text.
    for (Transform* child : t.children())
        s += " {" + Describe(child->gameObject()) + "}";
    return s;
}

// As the hook is passed with its dot, ".Update" does not pick up ".LateUpdate" lines.
std::vector<std::string> LinesEndingIn(const std::vector<std::string>& lines, const char* hook) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.ends_with(hook)) out.push_back(line);
    }
    return out;
}

class SceneTest : public ::testing::Test {
protected:
    // Registers the types before any test loads data, as the JSON refers to them by these names.
    SceneTest() : world(TestWorldOptions()) {
        auto& r = world.components();
        RegisterTestComponents(r);
        r.Register<Holder>("Holder", [](FieldReader& f, Holder& h) {
            f("record", h.record)("spawn", h.spawn)("buddy", h.buddy);
        });
        r.Register<Solo>("Solo");
        r.Register<Owner>("Owner", [](FieldReader& f, Owner& o) {
            // The reader fills a plain int, which is then moved to the heap, because the field
            // itself is a unique_ptr.
            int value = 0;
            f("value", value);
            o.value = std::make_unique<int>(value);
        });
        r.RegisterAsset<TestRecord>("TestRecord", [](FieldReader& f, TestRecord& t) {
            f("power", t.power)("next", t.next);
        });
    }
    World world;
};

TEST_F(SceneTest, TemplatesResolveAssetsAndReferencesByPath) {
    World::Scope scope(world);
    GameObject* o = world.Instantiate("holder", Vector3(1, 2, 3));
    ASSERT_NE(o, nullptr);
    auto* h = o->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->record, nullptr);
    EXPECT_EQ(h->record->name(), "strong");
    EXPECT_EQ(h->record->power, 7);
    ASSERT_NE(h->record->next, nullptr);
    // Record "strong" leads to a second record that points back to the same object in memory, not
    // to another copy of it.
    EXPECT_EQ(h->record->next->next, h->record);  // a cycle of records loads once
    EXPECT_EQ(h->spawn.name, "simple");
    ASSERT_TRUE(h->buddy);
    EXPECT_EQ(h->buddy->gameObject().name(), "Hand");
    EXPECT_EQ(o->transform().position(), Vector3(1, 2, 3));
    // Asking the database by name gives the very pointer the template received, so records are
    // shared.
    EXPECT_EQ(world.assets().Load<TestRecord>("strong"), h->record);
}

TEST_F(SceneTest, LaterInstancesOfATemplateAreCopiesOfTheFirstAsBuilt) {
    World::Scope scope(world);
    const size_t objectsBefore = world.objectCount();
    GameObject* first = world.Instantiate("copied", Vector3(1, 2, 3));
    ASSERT_NE(first, nullptr);
    // A copy of the journal, taken before it is cleared, for comparison with the second instance's
    // waking.
    const std::vector<std::string> firstWaking = JournalOf(world);
    JournalOf(world).clear();
    // Changed after waking: the copy is of the template as built, not of this instance.
    first->GetComponent<Recorder>()->hits = 40;
    // Find takes a child's name; this scale of 5 must not appear in the second instance, whose
    // Sleeve is expected at (1 1 1).
    first->transform().Find("Sleeve")->SetLocalScale(Vector3(5));
    GameObject* second = world.Instantiate("copied", Vector3(1, 2, 3));
    ASSERT_NE(second, nullptr);
    // The copy wakes with the same hooks in the same order as the instance built from JSON.
    EXPECT_EQ(JournalOf(world), firstWaking);
    EXPECT_EQ(firstWaking,
              (std::vector<std::string>{"root.Awake", "root.OnEnable", "hand.Awake",
                                        "hand.OnEnable", "sleeve.Awake", "sleeve.OnEnable"}));

    // The root has 4 hits, not the 40 set on the first instance.
    EXPECT_EQ(Describe(*second),
              "copied tag Loot layer 3 at (1 2 3) turned (0 0 0) scaled (2 2 2) [Recorder root 4] "
              "[Counter] {Hand tag Untagged layer 0 at (0 0 0) turned (0 0 0) scaled (1 1 1) "
              "[Recorder hand 2]} {Sleeve tag Untagged layer 0 at (0 1 0) turned (0 90 0) scaled "
              "(1 1 1) [Recorder sleeve 0]} {Off tag Untagged layer 0 inactive at (0 0 0) turned "
              "(0 0 0) scaled (1 1 1) [Recorder off 0]}");
    // Nothing of the kept copy is in the scene.
    EXPECT_EQ(world.objectCount(), objectsBefore + 8);
    // Two instances with four Recorders each, on the root, Hand, Sleeve and Off. Inactive ones are
    // included, so a kept copy that leaked into the world would show up here.
    EXPECT_EQ(world.FindObjectsOfType<Recorder>(true).size(), 8u);

    // The frame passes meet the copy's components in the order a build from JSON attached them
    // (the inner template's first), after the first instance's.
    JournalOf(world).clear();
    world.Step(0.02f);
    // Off is inactive and gets no update, so three lines per instance are expected.
    const std::vector<std::string> once{"hand.Update", "root.Update", "sleeve.Update"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(LinesEndingIn(JournalOf(world), ".Update"), twice);

    // The copy is its own: references to the first do not reach it, and it outlives the first.
    Ref<Recorder> firstRoot(first->GetComponent<Recorder>());
    Ref<Recorder> secondRoot(second->GetComponent<Recorder>());
    EXPECT_NE(firstRoot, secondRoot);
    world.Destroy(first);
    world.Step(0.02f);
    EXPECT_FALSE(firstRoot);
    ASSERT_TRUE(secondRoot);
    EXPECT_EQ(secondRoot->hits, 4);
    JournalOf(world).clear();
    // Off was inactive in the copied template, so its first activation must still bring Awake, as
    // it would after a build from JSON.
    second->transform().Find("Off")->gameObject().SetActive(true);
    EXPECT_EQ(JournalOf(world), (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
}

TEST_F(SceneTest, TemplatesACopyCouldNotReproduceAreBuiltEachTime) {
    World::Scope scope(world);
    // An object reference inside the template: each instance refers to its own objects.
    GameObject* a = world.Instantiate("holder");
    GameObject* b = world.Instantiate("holder");
    ASSERT_TRUE(a && b);
    Ref<Recorder> buddy = b->GetComponent<Holder>()->buddy;
    ASSERT_TRUE(buddy);
    // Comparing roots shows that b's reference stays inside b; a plain copy of a's fields would
    // have led into a.
    EXPECT_EQ(buddy->transform().root(), &b->transform());
    EXPECT_EQ(a->GetComponent<Holder>()->buddy->transform().root(), &a->transform());
    // A component that cannot be copied.
    GameObject* c = world.Instantiate("uncopyable");
    GameObject* d = world.Instantiate("uncopyable");
    ASSERT_TRUE(c && d);
    ASSERT_TRUE(c->GetComponent<Owner>()->value && d->GetComponent<Owner>()->value);
    EXPECT_EQ(*d->GetComponent<Owner>()->value, 5);
    // Compares the addresses, so two instances sharing one int would fail even though both values
    // are 5.
    EXPECT_NE(d->GetComponent<Owner>()->value, c->GetComponent<Owner>()->value);
    EXPECT_TRUE(d->transform().Find("Child"));
    // A template that fails keeps failing, with its error each time.
    LogCapture log;
    EXPECT_EQ(world.Instantiate("ghost"), nullptr);
    EXPECT_EQ(world.Instantiate("ghost"), nullptr);
    // One entry per attempt: the failure is reported again the second time, not remembered in
    // silence.
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST_F(SceneTest, SceneInstancesOverrideTemplateFields) {
    ASSERT_TRUE(world.LoadSceneNow("instances"));
    GameObject* a = world.Find("first");
    GameObject* b = world.Find("second");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->transform().Find("Hand")->gameObject().GetComponent<Recorder>()->hits, 0);
    // The override sets hits on the second instance's Hand, while the first keeps the 0 checked
    // above.
    EXPECT_EQ(b->transform().Find("Hand")->gameObject().GetComponent<Recorder>()->hits, 9);
    EXPECT_EQ(b->transform().localPosition(), Vector3(5, 0, 0));
    // A scene reference into an instance.
    auto* h = world.Find("watcher")->GetComponent<Holder>();
    ASSERT_TRUE(h->buddy);
    // Both instances have a Hand, so the address is compared, not the name.
    EXPECT_EQ(&h->buddy->gameObject(), &b->transform().Find("Hand")->gameObject());
}

TEST_F(SceneTest, LoadErrorsNameFileAndPathAndLeaveNothingBehind) {
    // The path leads to the faulty value inside the named file, for example
    // /objects/0/components/0/hits for the first component of the first object. In the bad_record
    // case the file is not the scene's own but that of the record being loaded.
    struct Case {
        const char* scene;
        const char* file;
        const char* path;
        const char* what;
    } cases[] = {
        {"bad_missing_asset", "bad_missing_asset.json", "/objects/1/components/0/record",
         "no asset named \"nothing\""},
        {"bad_reference", "bad_reference.json", "/objects/0/components/0/target",
         "no object at path \"A/Nope\""},
        {"bad_field_type", "bad_field_type.json", "/objects/0/components/0/hits",
         "expected an integer, found a string"},
        {"bad_template", "bad_template.json", "/objects/0/template", "no template named \"ghost\""},
        {"bad_unknown_field", "bad_unknown_field.json", "/objects/0/components/0/speeed",
         "unknown field"},
        {"bad_record", "broken.json", "/power", "expected an integer"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        size_t before = world.objectCount();
        EXPECT_FALSE(world.LoadSceneNow(c.scene)) << c.scene;
        // Objects built before the error was met must be gone again after the failed load.
        EXPECT_EQ(world.objectCount(), before) << c.scene;
        auto entries = log.Entries();
        // The last entry is read next, which needs a list that is not empty.
        ASSERT_FALSE(entries.empty()) << c.scene;
        const std::string& m = entries.back().message;
        EXPECT_NE(m.find(c.file), std::string::npos) << m;
        // The separators on both sides make sure that the whole path is matched and not just the
        // end or the beginning of a longer one.
        EXPECT_NE(m.find(std::string(": ") + c.path + ": "), std::string::npos) << m;
        EXPECT_NE(m.find(c.what), std::string::npos) << m;
        EXPECT_EQ(entries.back().level, LogLevel::Error);
    }
    EXPECT_TRUE(JournalOf(world).empty());  // no hook ran for half-built objects
}

TEST_F(SceneTest, UnsafeNamesAreRefused) {
    World::Scope scope(world);
    LogCapture log;
    // Climbing out of the folder, a subfolder, the bare parent, an empty name and a backslash must
    // be refused by all three ways of loading.
    for (const char* name : {"../scenes/instances", "sub/dir", "..", "", "a\\b"}) {
        EXPECT_FALSE(world.LoadSceneNow(name)) << name;
        EXPECT_FALSE(world.LoadScene(name)) << name;
        EXPECT_EQ(world.Instantiate(name), nullptr) << name;
    }
    EXPECT_TRUE(log.Contains(LogLevel::Error, "not a plain name"));
}

TEST_F(SceneTest, SceneChangeKeepsPersistentObjectsAndSingletonsStayUnique) {
    ASSERT_TRUE(world.LoadSceneNow("menu"));
    world.Step(0.02f);
    auto solos = world.FindObjectsOfType<Solo>();
    ASSERT_EQ(solos.size(), 1u);
    // Held as a Ref because the test asks after the scene change whether this object is still
    // alive.
    Ref<Solo> first(solos[0]);
    ASSERT_TRUE(world.Find("scenery"));

    auto op = world.LoadSceneAsync("instances");
    // The call returns before the load is finished; frames have to run to complete it.
    EXPECT_FALSE(op->isDone);
    ASSERT_TRUE(world.StepUntil([&] { return op->isDone; }, 0.02f, 10));
    EXPECT_FALSE(op->failed);
    EXPECT_EQ(world.activeSceneName(), "instances");
    // The ordinary object goes with the old scene, while the Solo stays because it called
    // DontDestroyOnLoad.
    EXPECT_EQ(world.Find("scenery"), nullptr);
    EXPECT_TRUE(first);

    // Coming back to the menu brings a second Solo, which removes itself at creation.
    ASSERT_TRUE(world.LoadScene("menu"));
    world.Step(0.02f);
    world.Step(0.02f);
    solos = world.FindObjectsOfType<Solo>();
    ASSERT_EQ(solos.size(), 1u);
    // The survivor must be the old Solo, not merely some single one.
    EXPECT_EQ(solos[0], first.get());
    EXPECT_TRUE(world.Find("scenery"));
}

TEST_F(SceneTest, SceneLoadedCallbacksRunAfterTheObjectsAwoke) {
    std::vector<std::string> seen;
    int id = world.AddSceneLoaded([&](const std::string& name) {
        // Adds the journal's size at the time of the call. The expected 6 is Awake and OnEnable
        // for the three active objects; a callback run before waking would give 0.
        seen.push_back(name + ":" + std::to_string(JournalOf(world).size()));
    });
    ASSERT_TRUE(world.LoadSceneNow("lifecycle"));
    world.RemoveSceneLoaded(id);
    // Loads the same scene again after the removal, so a callback still registered would add a
    // second entry.
    ASSERT_TRUE(world.LoadSceneNow("lifecycle"));
    EXPECT_EQ(seen, std::vector<std::string>{"lifecycle:6"});
}

TEST(AssetDatabaseTest, DuplicateNamesAreReported) {
    // Uses a data folder of its own. The error is there right after construction, without any
    // asset being asked for.
    World w(WorldOptions{"dup", ARENA_TEST_DATA_DIR "/engine_duplicates", 1});
    ASSERT_EQ(w.assets().Errors().size(), 1u);
    EXPECT_NE(w.assets().Errors()[0].find("duplicate asset name \"same\""), std::string::npos);
}

}  // namespace
}  // namespace arena::test
