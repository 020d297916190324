// The engine layer on several Worlds: network objects by template name, remote calls by method
// name with typed arguments and the sender, destroys, master hand-over, scene sync with a paused
// queue, callbacks on components, offline mode.
#include "net_world_fixture.h"

#include "platform/engine/log.h"

namespace arena::testing {
namespace {

TEST_F(NetWorlds, CreatedObjectsAppearEverywhereWithTheirOwner) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    Participant& c = InRoom("carol", false);
    GameObject* cube = b.As([&] {
        return Network::Instantiate("NetCube", Vector3(1, 2, 3), Math::Euler(0, 90, 0),
                                    ToNetArgs(7, std::string("red")));
    });
    ASSERT_NE(cube, nullptr);
    int32_t id = cube->GetComponent<NetworkView>()->viewId();
    EXPECT_EQ(id, 2 * NetworkView::kFirstDynamicViewId + 1);
    ASSERT_TRUE(StepUntil([&] { return a.View(id) && c.View(id); }));
    for (Participant* p : {&a, &b, &c}) {
        SCOPED_TRACE(p->world->name());
        NetworkView* v = p->View(id);
        EXPECT_EQ(v->ownerActor(), 2);
        EXPECT_EQ(v->gameObject().name(), "NetCube");
        EXPECT_EQ(p->As([&] { return v->IsMine(); }), p == &b);
        EXPECT_FALSE(v->IsRoomObject());
        EXPECT_NEAR(v->transform().position().x, 1.0f, 1e-4f);
        EXPECT_EQ(v->instantiationData()[1], NetValue("red"));
        EXPECT_EQ(v->Owner()->nickname, "bob");
    }
}

// What an object sends while it is being made follows its creation to the others, and what it
// sends after its destroy went out reaches no one.
TEST_F(NetWorlds, CallsSentWhileMakingAnObjectFollowItsCreationAndNoneFollowItsDestroy) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    LogCapture log;
    GameObject* cube = a.As([&] { return Network::Instantiate("CallingCube"); });
    ASSERT_NE(cube, nullptr);
    int32_t id = cube->GetComponent<NetworkView>()->viewId();
    ASSERT_TRUE(StepUntil([&] { return b.Probe(id) && b.Probe(id)->Got("RpcHit"); }));
    EXPECT_EQ(b.Probe(id)->calls[0].text, "made:5");
    EXPECT_EQ(b.Probe(id)->calls[0].sender, 1);
    a.As([&] {
        Network::Destroy(cube);
        cube->GetComponent<NetworkView>()->Rpc("RpcPlain", RpcTarget::Others);
    });
    ASSERT_TRUE(StepUntil([&] { return !b.View(id); }));
    Step(5);
    EXPECT_EQ(log.Count("does not exist here"), 0u);
}

TEST_F(NetWorlds, RemoteCallsByNameReachTheObjectsHandlersWithTheSender) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    Participant& c = InRoom("carol", false);
    // The managers' fixed scene view is the same object everywhere.
    b.As([&] { return b.View(999)->Rpc("RpcHit", RpcTarget::All, 5, std::string("bob")); });
    b.As([&] { return b.View(999)->Rpc("RpcPlain", RpcTarget::Others); });
    b.As([&] { return b.View(999)->Rpc("RpcPlain", RpcTarget::MasterClient); });
    b.As([&] { return b.View(999)->RpcTo(3, "RpcHit", 9, std::string("direct")); });
    Step(3);
    auto methods = [](RpcProbe* p) {
        std::vector<std::string> out;
        for (auto& call : p->calls)
            out.push_back(call.method + (call.text.empty() ? "" : " " + call.text));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(methods(a.Probe(999)), (V{"RpcHit bob:5", "RpcPlain", "RpcPlain"}));
    EXPECT_EQ(methods(b.Probe(999)), (V{"RpcHit bob:5"}));
    EXPECT_EQ(methods(c.Probe(999)), (V{"RpcHit bob:5", "RpcPlain", "RpcHit direct:9"}));
    EXPECT_EQ(c.Probe(999)->calls[0].sender, 2);

    // Every argument type travels.
    enum class Team : uint8_t { None, TeamA, TeamB };
    a.As([&] {
        net::NetArray objects = ToNetArgs(1, std::string("x"), 2.5f);
        return a.View(999)->Rpc("RpcMixed", RpcTarget::Others, Vector3(1, 2, 3),
                                std::vector<int32_t>{4, 5}, objects, true, Team::TeamB, 0.5f);
    });
    Step(3);
    RpcProbe* probe = c.Probe(999);
    ASSERT_TRUE(probe->Got("RpcMixed"));
    EXPECT_EQ(probe->calls.back().text, "true/2/5");
    EXPECT_EQ(probe->lastVector, Vector3(1, 2, 3));
    EXPECT_EQ(probe->lastInts, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(probe->lastObjects[2], NetValue(2.5f));
}

TEST_F(NetWorlds, MistypedCallsAreDroppedWithAWarning) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    LogCapture log;
    a.As([&] {
        return a.View(999)->Rpc("RpcHit", RpcTarget::Others, std::string("five"), std::string("a"));
    });
    a.As([&] { return a.View(999)->Rpc("RpcHit", RpcTarget::Others, 5); });
    a.As([&] { return a.View(999)->Rpc("RpcNobodyHandles", RpcTarget::Others); });
    a.room().SendRpc(123, "RpcHit", RpcTarget::Others, 0, ToNetArgs(1, std::string("x")));
    Step(3);
    EXPECT_TRUE(b.Probe(999)->calls.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "argument 1 is string, expected int"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "1 arguments, expected 2"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "RpcNobodyHandles"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "view 123, which does not exist here"));
}

TEST_F(NetWorlds, LateJoinersLeaversAndRoomObjects) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    GameObject* bobs = b.As([&] { return Network::Instantiate("NetCube"); });
    GameObject* bot =
        a.As([&] { return Network::InstantiateRoomObject("NetCube", Vector3(5, 0, 0)); });
    EXPECT_EQ(b.As([&] { return Network::InstantiateRoomObject("NetCube"); }),
              nullptr);  // not the master
    int32_t bobsId = bobs->GetComponent<NetworkView>()->viewId();
    int32_t botId = bot->GetComponent<NetworkView>()->viewId();
    Step(3);
    Participant& c = InRoom("carol", false);
    ASSERT_TRUE(StepUntil([&] { return c.View(bobsId) && c.View(botId); }));
    EXPECT_TRUE(c.View(botId)->IsRoomObject());
    EXPECT_TRUE(a.As([&] { return a.View(botId)->IsMine(); }));  // room objects are the master's

    // Bob leaves: his object goes everywhere, the room's bot stays.
    b.room().LeaveRoom();
    ASSERT_TRUE(StepUntil([&] { return !a.View(bobsId) && !c.View(bobsId); }));
    EXPECT_NE(a.View(botId), nullptr);
    EXPECT_NE(c.View(botId), nullptr);
    Step(2);
    EXPECT_EQ(b.View(bobsId), nullptr);  // the leaver's copy of the room's objects went too
    EXPECT_EQ(b.View(botId), nullptr);

    // The master leaves: the room object carries on under the new master.
    a.room().Disconnect();
    ASSERT_TRUE(StepUntil([&] { return c.room().IsMasterClient(); }));
    EXPECT_TRUE(c.As([&] { return c.View(botId)->IsMine(); }));
    EXPECT_TRUE(c.Probe(999)->Saw("OnMasterClientSwitched 3"));
    // And the new master may destroy it.
    c.As([&] { Network::Destroy(&c.View(botId)->gameObject()); });
    Step(2);
    EXPECT_EQ(c.View(botId), nullptr);
}

TEST_F(NetWorlds, OnlyTheOwnerDestroys) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    GameObject* cube = b.As([&] { return Network::Instantiate("NetCube"); });
    int32_t id = cube->GetComponent<NetworkView>()->viewId();
    ASSERT_TRUE(StepUntil([&] { return a.View(id) != nullptr; }));
    LogCapture log;
    a.As([&] { Network::Destroy(&a.View(id)->gameObject()); });
    Step(2);
    EXPECT_NE(a.View(id), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "owned by another player"));
    b.As([&] { Network::Destroy(cube); });
    ASSERT_TRUE(StepUntil([&] { return a.View(id) == nullptr; }));
}

TEST_F(NetWorlds, TemplateWithoutAViewGetsOne) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    GameObject* plain = a.As([&] { return Network::Instantiate("PlainCube"); });
    ASSERT_NE(plain, nullptr);
    int32_t id = plain->GetComponent<NetworkView>()->viewId();
    EXPECT_NE(id, 0);
    ASSERT_TRUE(StepUntil([&] { return b.View(id) != nullptr; }));
    EXPECT_EQ(a.As([&] { return Network::Instantiate("NoSuchTemplate"); }), nullptr);
}

TEST_F(NetWorlds, SceneSyncLoadsTheMastersLevelAndPausesTheQueue) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    a.As([&] { Network::LoadLevel("Arena"); });
    EXPECT_LT(a.As([] { return Network::LevelLoadingProgress(); }), 1.0f);
    ASSERT_TRUE(StepUntil([&] { return a.View(998) != nullptr; }));
    // At once, in the master's first frame in the new scene: a call for the new scene's view,
    // and a new object. Bob has not loaded the scene yet when they arrive.
    a.As([&] { return a.View(998)->Rpc("RpcPlain", RpcTarget::Others); });
    GameObject* bot = a.As([&] { return Network::InstantiateRoomObject("NetCube"); });
    int32_t botId = bot->GetComponent<NetworkView>()->viewId();
    ASSERT_TRUE(StepUntil([&] { return b.world->activeSceneName() == "Arena" && b.View(998); }));
    ASSERT_TRUE(StepUntil([&] { return b.Probe(998)->Got("RpcPlain"); }, 10));
    EXPECT_NE(b.View(botId), nullptr);
    EXPECT_FLOAT_EQ(b.As([] { return Network::LevelLoadingProgress(); }), 1.0f);
    EXPECT_TRUE(b.As([] { return Network::IsMessageQueueRunning(); }));
    // The manager (999) is not in Arena: it went with the lobby scene.
    EXPECT_EQ(b.View(999), nullptr);

    // A late joiner loads the master's level before the room's objects are made.
    Participant& c = InRoom("carol", false);
    ASSERT_TRUE(StepUntil([&] { return c.world->activeSceneName() == "Arena" && c.View(botId); }));
    EXPECT_EQ(c.View(botId)->gameObject().name(), "NetCube");
}

TEST_F(NetWorlds, WithoutSceneSyncNothingLoads) {
    Participant& a = InRoom("alice", true);
    Participant& b = InRoom("bob", false);
    b.net->SetAutomaticallySyncScene(false);
    a.As([&] { Network::LoadLevel("Arena"); });
    Step(10);
    EXPECT_EQ(a.world->activeSceneName(), "Arena");
    EXPECT_EQ(b.world->activeSceneName(), "Lobby");
}

TEST_F(NetWorlds, CallbacksReachTheComponents) {
    Participant& a = InRoom("alice", true);
    InRoom("bob", false);
    RpcProbe* probe = a.Probe(999);
    EXPECT_TRUE(probe->Saw("OnConnectedToMaster"));
    EXPECT_TRUE(probe->Saw("OnCreatedRoom"));
    EXPECT_TRUE(probe->Saw("OnJoinedRoom"));
    EXPECT_TRUE(probe->Saw("OnPlayerEnteredRoom 2"));
    // A disabled behaviour hears nothing.
    probe->SetEnabled(false);
    InRoom("carol", false);
    EXPECT_FALSE(probe->Saw("OnPlayerEnteredRoom 3"));
}

TEST_F(NetWorlds, DuplicateSceneViewIdKeepsTheFirst) {
    Participant& a = Add("alice");
    LogCapture log;
    a.As([&] {
        GameObject& extra = a.world->CreateGameObject("Second manager");
        extra.AddComponent<NetworkView>().SetViewId(999);
        return 0;
    });
    EXPECT_EQ(a.View(999)->gameObject().name(), "Manager");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "is taken by Manager"));
}

TEST_F(NetWorlds, OfflineModeRunsLocally) {
    Participant& solo = Add("solo");
    solo.As([&] {
        Network::SetOfflineMode(true);
        return 0;
    });
    EXPECT_TRUE(solo.Probe(999)->Saw("OnConnectedToMaster"));  // at once
    solo.room().JoinRandomRoom();
    EXPECT_TRUE(Network::InRoom() == false);  // no world current here: the facade sees nothing
    EXPECT_TRUE(solo.As([] { return Network::InRoom() && Network::IsMasterClient(); }));
    GameObject* cube = solo.As([] { return Network::Instantiate("NetCube"); });
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(solo.As([&] { return cube->GetComponent<NetworkView>()->IsMine(); }));
    solo.As([&] { return solo.View(999)->Rpc("RpcHit", RpcTarget::All, 1, std::string("me")); });
    solo.As([&] { return solo.View(999)->Rpc("RpcPlain", RpcTarget::Others); });
    EXPECT_EQ(solo.Probe(999)->calls.size(), 1u);  // to all: here, at once; to others: nowhere
    solo.As([&] { Network::LoadLevel("Arena"); });
    ASSERT_TRUE(StepUntil([&] { return solo.world->activeSceneName() == "Arena"; }));
    Step(1);  // the queue runs again once the scene is there
    EXPECT_TRUE(solo.As([] { return Network::IsMessageQueueRunning(); }));
    solo.room().Disconnect();
    EXPECT_FALSE(solo.room().OfflineMode());
}

}  // namespace
}  // namespace arena::testing
