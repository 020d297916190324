/*
 * Pins down when a World calls the hooks of its components and when objects come and go. Recorder
 * components write lines such as "A.Awake" into a journal kept by the world, Counter components
 * count their updates, and the tests drive frames with Step and compare. Hook order, activation
 * through the hierarchy, type queries, frame passes and deferred destruction are covered. Since
 * Destroy takes effect at the end of a frame, the tests check both the state right after the call
 * and the state after the next Step.
 */
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "test_components.h"

namespace arena::test {
namespace {

// Keeps the lines that end in the hook. The dot in the argument matters: ".Update" matches
// "A.Update" but not "A.LateUpdate". The size check comes first because the subtraction would wrap
// around for a line shorter than the hook.
std::vector<std::string> Filter(const std::vector<std::string>& lines, const std::string& hook) {
    std::vector<std::string> out;
    for (auto& l : lines) {
        if (l.size() >= hook.size() && l.compare(l.size() - hook.size(), hook.size(), hook) == 0)
            out.push_back(l);
    }
    return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own world. The
// component types are registered in the constructor, before any scene or template that names them
// is loaded.
class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest() : world(TestWorldOptions()) { RegisterTestComponents(world.components()); }
    World world;
    // Returns a reference to the world's own list, so clearing it here also clears what later
    // hooks append to.
    std::vector<std::string>& journal() { return JournalOf(world); }
};

TEST_F(LifecycleTest, SceneLoadWakesEveryActiveObjectBeforeAnyStart) {
    ASSERT_TRUE(world.LoadSceneNow("lifecycle"));
    // Awake and OnEnable run during the load, in tree order; the inactive object is skipped.
    EXPECT_EQ(journal(), (std::vector<std::string>{"A.Awake", "A.OnEnable", "A/child.Awake",
                                                   "A/child.OnEnable", "C.Awake", "C.OnEnable"}));
    // Start must not have run yet; dropping the load's lines leaves the journal with what the
    // first frame adds.
    journal().clear();
    world.Step(0.02f);
    EXPECT_EQ(Filter(journal(), ".Start"),
              (std::vector<std::string>{"A.Start", "A/child.Start", "C.Start"}));
    // Every Start comes before the first Update.
    auto firstUpdate = std::find_if(journal().begin(), journal().end(),
                                    [](auto& l) { return l.find(".Update") != std::string::npos; });
    auto lastStart = std::find(journal().begin(), journal().end(), "C.Start");
    // Comparing iterators compares positions in the journal. If "C.Start" were absent, lastStart
    // would be the end and this check would fail.
    EXPECT_LT(lastStart, firstUpdate);
    EXPECT_EQ(Filter(journal(), ".Update"),
              (std::vector<std::string>{"A.Update", "A/child.Update", "C.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActivated) {
    ASSERT_TRUE(world.LoadSceneNow("lifecycle"));
    world.Step(0.02f);
    journal().clear();
    GameObject* b = nullptr;
    // AllObjects also yields inactive objects, so B can be found before it has ever been awake.
    for (GameObject* o : world.AllObjects()) {
        if (o->name() == "B") b = o;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->activeSelf());
    b->SetActive(true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"B.Awake", "B.OnEnable"}));
    journal().clear();
    world.Step(0.02f);
    EXPECT_EQ(Filter(journal(), "B.Start"), std::vector<std::string>{"B.Start"});
    b->SetActive(false);
    b->SetActive(true);
    // No second Awake or Start.
    EXPECT_EQ(Filter(journal(), ".Awake").size(), 0u);
    EXPECT_EQ(Filter(journal(), "B.Start").size(), 1u);
}

TEST_F(LifecycleTest, DisabledParentHidesChildrenAndDisabledBehaviourGetsNoUpdate) {
    GameObject& parent = world.CreateGameObject("parent");
    GameObject& child = world.CreateGameObject("child", &parent.transform());
    auto& counter = child.AddComponent<Counter>();
    world.Step(0.02f);
    EXPECT_EQ(counter.updates, 1);
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    world.Step(0.02f);
    // The child's own flag is still on; the inactive parent alone keeps its update from running.
    EXPECT_EQ(counter.updates, 1);
    parent.SetActive(true);
    // The object is active again here, so the disabled component is now the sole reason for the
    // missing update.
    counter.SetEnabled(false);
    world.Step(0.02f);
    EXPECT_EQ(counter.updates, 1);
    counter.SetEnabled(true);
    world.Step(0.02f);
    EXPECT_EQ(counter.updates, 2);
}

TEST_F(LifecycleTest, ActiveInHierarchyFollowsReparentingAndSwitchesAtAnyDepth) {
    GameObject& off = world.CreateGameObject("off");
    off.SetActive(false);
    GameObject& root = world.CreateGameObject("root");
    GameObject& mid = world.CreateGameObject("mid", &root.transform());
    GameObject& leaf = world.CreateGameObject("leaf", &mid.transform());
    auto& counter = leaf.AddComponent<Counter>();
    world.Step(0.02f);
    EXPECT_EQ(counter.updates, 1);
    mid.transform().SetParent(&off.transform());  // under an inactive object: off below it
    EXPECT_FALSE(leaf.activeInHierarchy());
    world.Step(0.02f);
    EXPECT_EQ(counter.updates, 1);
    // Switching on the new parent reaches the leaf two levels below it.
    off.SetActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
    leaf.SetActive(false);
    mid.SetActive(false);
    mid.SetActive(true);  // the leaf stays off by its own flag
    EXPECT_FALSE(leaf.activeInHierarchy());
    leaf.SetActive(true);
    // Moves the branch out before "off" is switched off, so that the last switch must not touch
    // the leaf any more.
    mid.transform().SetParent(nullptr);
    off.SetActive(false);
    EXPECT_TRUE(leaf.activeInHierarchy());
    world.Step(0.02f);
    // Of the three frames, the leaf was active in the first and the last, which makes two updates.
    EXPECT_EQ(counter.updates, 2);
}

TEST_F(LifecycleTest, FindObjectsOfTypeSeesComponentsComeAndGoInObjectOrder) {
    // Gives one name per component, not per object, so an object with two Counters is listed
    // twice.
    auto names = [&](bool includeInactive) {
        std::vector<std::string> out;
        for (Counter* c : world.FindObjectsOfType<Counter>(includeInactive))
            out.push_back(c->gameObject().name());
        return out;
    };
    GameObject& a = world.CreateGameObject("a");
    GameObject& b = world.CreateGameObject("b");
    b.AddComponent<Counter>();
    EXPECT_EQ(names(false), std::vector<std::string>{"b"});
    // A component added later to an older object still comes in object order.
    auto& first = a.AddComponent<Counter>();
    a.AddComponent<Counter>();
    EXPECT_EQ(names(false), (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(world.FindObjectOfType<Counter>(), &first);
    // Removes one of the two Counters on a; the other one keeps a in the list.
    world.Destroy(&first);
    world.Step(0.02f);
    EXPECT_EQ(names(false), (std::vector<std::string>{"a", "b"}));
    b.SetActive(false);
    // An inactive object is left out unless the caller asks for inactive ones.
    EXPECT_EQ(names(false), std::vector<std::string>{"a"});
    EXPECT_EQ(names(true), (std::vector<std::string>{"a", "b"}));
    world.Destroy(&a);
    EXPECT_TRUE(names(false).empty());  // going at the end of the frame already
    world.Step(0.02f);
    EXPECT_EQ(names(true), std::vector<std::string>{"b"});
    // The single Counter left is on the inactive b, and the search for one object passes over
    // inactive ones too.
    EXPECT_EQ(world.FindObjectOfType<Counter>(), nullptr);
}

TEST_F(LifecycleTest, FirstComponentPerObjectIncludesObjectsGoingAtTheEndOfTheFrame) {
    auto names = [&] {
        std::vector<std::string> out;
        for (Counter* c : world.FirstComponentOfTypePerObject<Counter>())
            out.push_back(c->gameObject().name());
        return out;
    };
    GameObject& a = world.CreateGameObject("a");
    GameObject& b = world.CreateGameObject("b");
    GameObject& c = world.CreateGameObject("c");
    auto& first = a.AddComponent<Counter>();
    a.AddComponent<Counter>();
    b.AddComponent<Counter>();
    c.AddComponent<Counter>();
    c.SetActive(false);
    // Object a appears once in spite of its two Counters, and c is missing because it is inactive.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(world.FirstComponentOfTypePerObject<Counter>().front(), &first);
    world.Destroy(&b);
    // Differs from FindObjectsOfType, which drops an object as soon as Destroy is called on it.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));  // b goes at the end of the frame
    world.Destroy(&first);  // the next one on the object takes its place
    world.Step(0.02f);
    EXPECT_EQ(names(), std::vector<std::string>{"a"});
    EXPECT_NE(world.FirstComponentOfTypePerObject<Counter>().front(), nullptr);
}

// Types that keep some of Component's frame hooks: each pass calls only the components whose
// type has that hook of its own, an inherited or a private one included.
class LateOnly : public Behaviour {
public:
    // Writes ".Late" and not ".LateUpdate", so that Filter can tell these lines from the ones a
    // Recorder writes.
    void LateUpdate() override { JournalOf(world()).push_back(gameObject().name() + ".Late"); }
};
// Declares no hook itself; the Update it gets from Counter must still count as its own.
class InheritsUpdate : public Counter {};
// The override is private, yet a virtual call through the base class reaches it, so the hook
// detection has to see it as well.
class PrivateFixed : public Behaviour {
public:
    int steps = 0;

private:
    void FixedUpdate() override { ++steps; }
};
class NoHooks : public Behaviour {};

// True means that the type still has Component's own version of the hook, so the pass for that
// hook can leave it out.
static_assert(detail::KeepsComponentHook<NoHooks>(FrameHook::Update));
static_assert(detail::KeepsComponentHook<LateOnly>(FrameHook::Update));
static_assert(!detail::KeepsComponentHook<LateOnly>(FrameHook::LateUpdate));
static_assert(!detail::KeepsComponentHook<InheritsUpdate>(FrameHook::Update));
static_assert(!detail::KeepsComponentHook<PrivateFixed>(FrameHook::FixedUpdate));

TEST_F(LifecycleTest, EachPassCallsTheComponentsWithThatHookInCreationOrder) {
    GameObject& o = world.CreateGameObject("o");
    o.AddComponent<NoHooks>();
    auto& late = o.AddComponent<LateOnly>();
    auto& inherited = o.AddComponent<InheritsUpdate>();
    auto& fixed = o.AddComponent<PrivateFixed>();
    GameObject& p = world.CreateGameObject("p");
    p.AddComponent<LateOnly>();
    // A template's Recorder is made by the registry, the way scenes and templates make them.
    ASSERT_NE(world.Instantiate("hand"), nullptr);
    world.Step(0.02f);
    EXPECT_EQ(inherited.updates, 1);
    EXPECT_EQ(fixed.steps, 1);
    EXPECT_EQ(Filter(journal(), ".Late"), (std::vector<std::string>{"o.Late", "p.Late"}));
    EXPECT_EQ(Filter(journal(), ".Update"), std::vector<std::string>{"Hand.Update"});
    EXPECT_EQ(Filter(journal(), ".LateUpdate"), std::vector<std::string>{"Hand.LateUpdate"});
    // A disabled one is skipped; a destroyed one has its last call in the frame it goes.
    late.SetEnabled(false);
    world.Destroy(&p);
    world.Step(0.02f);
    world.Step(0.02f);
    // The journal was not cleared, so this is the sum of three frames: o and p in the first, p
    // alone in the second, where it was already marked for destruction, and nothing in the third.
    EXPECT_EQ(Filter(journal(), ".Late"), (std::vector<std::string>{"o.Late", "p.Late", "p.Late"}));
    EXPECT_EQ(inherited.updates, 3);
}

// Destroys its victim from inside Update and notes at once whether the reference still holds and
// the object is marked as going.
class Destroyer : public Behaviour {
public:
    Ref<GameObject> victim;
    bool sawAliveAfterDestroy = false;
    void Update() override {
        // The reference becomes empty once the victim is gone, so later frames do nothing.
        if (!victim) return;
        world().Destroy(victim.get());
        sawAliveAfterDestroy = static_cast<bool>(victim) && victim->IsDestroying();
    }
};

TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAtTheEndOfTheFrame) {
    GameObject& victim = world.CreateGameObject("victim");
    auto& rec = victim.AddComponent<Recorder>();
    GameObject& child = world.CreateGameObject("victimChild", &victim.transform());
    child.AddComponent<Recorder>();
    GameObject& killer = world.CreateGameObject("killer");
    auto& destroyer = killer.AddComponent<Destroyer>();
    destroyer.victim = victim;
    // After the Step, rec and child refer to destroyed objects and must not be used. A Ref can
    // still be asked whether its target exists.
    Ref<Recorder> recRef(rec);
    Ref<GameObject> childRef(child);
    world.Step(0.02f);
    EXPECT_TRUE(destroyer.sawAliveAfterDestroy);
    EXPECT_FALSE(recRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(destroyer.victim);
    // The victim still ran its LateUpdate in that frame, then went.
    auto& j = journal();
    auto late = std::find(j.begin(), j.end(), "victim.LateUpdate");
    auto gone = std::find(j.begin(), j.end(), "victim.OnDestroy");
    EXPECT_NE(late, j.end());
    // LateUpdate must come before OnDestroy, which shows that the object stayed whole for the rest
    // of the frame.
    EXPECT_LT(late, gone);
    EXPECT_NE(std::find(j.begin(), j.end(), "victimChild.OnDestroy"), j.end());
    // The child went with its parent, so the killer is the one object left.
    EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    GameObject& o = world.CreateGameObject("o");
    auto& c = o.AddComponent<Counter>();
    Ref<Counter> ref(c);
    world.Destroy(&c);
    // The component is still there until the frame ends.
    EXPECT_TRUE(ref);
    world.Step(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.GetComponent<Counter>(), nullptr);
    EXPECT_EQ(world.objectCount(), 1u);
}

TEST_F(LifecycleTest, AddComponentOnActiveObjectWakesAtOnceAndStartsNextUpdate) {
    GameObject& o = world.CreateGameObject("o");
    auto& rec = o.AddComponent<Recorder>();
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.Awake", "o.OnEnable"}));
    world.Step(0.02f);
    // Entries 0 and 1 are the Awake and OnEnable checked above, so the first frame's lines begin
    // at index 2.
    EXPECT_EQ(journal()[2], "o.Start");
    EXPECT_EQ(journal()[3], "o.Update");
    rec.SetEnabled(false);
    EXPECT_EQ(journal().back(), "o.OnDisable");
}

}  // namespace
}  // namespace arena::test
