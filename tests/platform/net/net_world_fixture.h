// Several Worlds, each with its own NetworkClient, on one in-process hub, stepped in turn.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/net/local_hub.h"
#include "platform/net/network_client.h"
#include "platform/net/room_client.h"

namespace arena::testing {

// Records what reaches a network object's components: typed remote calls and room callbacks.
class RpcProbe : public NetworkBehaviour {
public:
    struct Call {
        std::string method;
        int32_t sender;
        std::string text;
    };
    std::vector<Call> calls;
    std::vector<std::string> callbacks;
    // These three keep the arguments of the latest RpcMixed only; a later call overwrites them,
    // while calls keeps growing.
    Vector3 lastVector{0};
    std::vector<int32_t> lastInts;
    net::NetArray lastObjects;

    // Ties each name a sender passes to Rpc to a typed handler here; without a view on the object
    // there is nothing to register with.
    void Awake() override {
        NetworkView* view = networkView();
        if (!view) return;
        view->RegisterRpc("RpcHit", this, &RpcProbe::RpcHit);
        view->RegisterRpc("RpcPlain", this, &RpcProbe::RpcPlain);
        view->RegisterRpc("RpcMixed", this, &RpcProbe::RpcMixed);
    }
    void RpcHit(int amount, const std::string& by, const RpcInfo& info) {
        calls.push_back({"RpcHit", info.senderActor, by + ":" + std::to_string(amount)});
    }
    // The handler takes no RpcInfo, so the 0 here means the sender was not recorded, not that
    // actor 0 called.
    void RpcPlain() { calls.push_back({"RpcPlain", 0, ""}); }
    void RpcMixed(Vector3 v, std::vector<int32_t> ints, net::NetArray objects, bool flag,
                  uint8_t team, float f) {
        lastVector = v;
        lastInts = ints;
        lastObjects = objects;
        // The float is scaled by ten and cut to an int to keep the text exact: true, team 2 and
        // 0.5 give "true/2/5".
        calls.push_back({"RpcMixed", 0,
                         std::string(flag ? "true" : "false") + "/" + std::to_string(team) + "/" +
                             std::to_string(static_cast<int>(f * 10))});
    }
    void OnJoinedRoom() override { callbacks.push_back("OnJoinedRoom"); }
    void OnCreatedRoom() override { callbacks.push_back("OnCreatedRoom"); }
    void OnConnectedToMaster() override { callbacks.push_back("OnConnectedToMaster"); }
    void OnPlayerEnteredRoom(const NetworkPlayer& p) override {
        callbacks.push_back("OnPlayerEnteredRoom " + std::to_string(p.actorNumber));
    }
    void OnMasterClientSwitched(const NetworkPlayer& p) override {
        callbacks.push_back("OnMasterClientSwitched " + std::to_string(p.actorNumber));
    }
    bool Got(const std::string& method) const {
        for (auto& c : calls)
            if (c.method == method) return true;
        return false;
    }
    // Matches the whole entry, so callbacks about a player need the actor number too, as in
    // "OnPlayerEnteredRoom 2".
    bool Saw(const std::string& callback) const {
        return std::find(callbacks.begin(), callbacks.end(), callback) != callbacks.end();
    }
};

// Sends a remote call to the others while its object is being made (the owner's copy only).
class AwakeCaller : public NetworkBehaviour {
public:
    void Awake() override {
        NetworkView* view = networkView();
        // Awake runs on the other peers' copies as well; without the IsMine check each of them
        // would send the call again.
        if (view && view->IsMine()) view->Rpc("RpcHit", RpcTarget::Others, 5, std::string("made"));
    }
};

struct Participant {
    std::unique_ptr<World> world;
    NetworkClient* net = nullptr;
    net::RoomClient& room() { return net->room(); }
    // Runs code as this participant (its world current).
    template <class F>
    auto As(F&& f) {
        // The scope lasts until f has returned, so calls through the Network facade inside f act
        // for this participant.
        World::Scope scope(*world);
        return f();
    }
    NetworkView* View(int32_t id) { return net->FindView(id); }
    // Null when either the view or its probe is absent, so a test can poll it before the object
    // has arrived.
    RpcProbe* Probe(int32_t id) {
        NetworkView* v = View(id);
        return v ? v->GetComponent<RpcProbe>() : nullptr;
    }
};

class NetWorlds : public ::testing::Test {
protected:
    // Declared before peers so that it is destroyed after them, as their clients use transports
    // obtained from it.
    net::LocalHub hub;
    // Held by pointer so that a Participant& handed out earlier stays valid when a later Add grows
    // the vector.
    std::vector<std::unique_ptr<Participant>> peers;
    static constexpr float kFrame = 0.02f;

    Participant& Add(const std::string& name) {
        auto p = std::make_unique<Participant>();
        p->world = std::make_unique<World>(WorldOptions{name, NET_TEST_CONTENT_DIR, 1});
        RegisterNetworkComponents(p->world->components());
        // The probe types must be known before the Lobby scene loads below, since its manager
        // object carries an RpcProbe.
        p->world->components().Register<RpcProbe>("RpcProbe");
        p->world->components().Register<AwakeCaller>("AwakeCaller");
        NetworkSettings s;
        s.nickname = name;
        s.userId = "id-" + name;
        s.transport = hub.Transport();
        s.automaticallySyncScene = true;
        p->net = &NetworkClient::Install(*p->world, s);
        EXPECT_TRUE(p->world->LoadSceneNow("Lobby"));
        peers.push_back(std::move(p));
        return *peers.back();
    }
    // Each frame steps every world in the order added, then advances the hub once by the same 0.02
    // s.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            for (auto& p : peers)
                p->world->Step(kFrame);
            hub.Advance(kFrame);
        }
    }
    // Tests the condition before each step, so one already true costs no frames, and once more
    // after the last; 300 frames are 6 simulated seconds.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 300) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            Step();
        }
        return condition();
    }
    // Adds a peer and steps all peers until it is connected, then until it is in the room. The
    // creator must come first, and peers entering in turn get actor numbers 1, 2, 3. A timeout
    // fails the test but still returns the participant.
    Participant& InRoom(const std::string& name, bool create,
                        const std::string& roomName = "match") {
        Participant& p = Add(name);
        p.room().ConnectToMaster("127.0.0.1", 5055);
        EXPECT_TRUE(StepUntil([&] { return p.room().IsConnectedAndReady(); }));
        if (create) {
            net::RoomOptions o;
            o.maxPlayers = 10;
            o.publishUserId = true;
            p.room().CreateRoom(roomName, o);
        } else {
            p.room().JoinRoom(roomName);
        }
        EXPECT_TRUE(StepUntil([&] { return p.room().InRoom(); }));
        return p;
    }
};

}  // namespace arena::testing
