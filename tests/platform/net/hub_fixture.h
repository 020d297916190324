// Several engine-free clients on one in-process hub, with a recorder of what each one saw.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/local_hub.h"
#include "platform/net/room_client.h"

namespace arena::net::testing {

// Serves as both the room callbacks and the object handler of one client. Room and connection
// events become strings in one list, which keeps their order across kinds; calls, creations and
// states are stored as copies, so a test can look at them after the callback has returned. Nothing
// is cleared by itself: a test that wants only new entries clears the vectors.
struct Recorder : RoomCallbacks, RoomObjectHandler {
    // Not owned. It must be set before a level arrives with pauseOnLevel on, since OnLevel calls
    // through it.
    RoomClient* client = nullptr;
    std::vector<std::string> events;
    std::vector<RpcEvent> rpcs;
    std::vector<InstantiateEvent> created;
    std::vector<int32_t> destroyed;
    std::vector<SerializeEvent> states;
    std::vector<std::vector<RoomInfo>> lists;
    std::vector<std::string> levels;
    std::vector<Properties> roomChanges;
    bool pauseOnLevel = false;
    // Stays None until OnDisconnected, so tests can read None as "not told of a disconnect yet".
    DisconnectCause cause = DisconnectCause::None;
    // Shared by the three failure callbacks; the latest one wins.
    int16_t lastErrorCode = 0;

    void OnConnectedToMaster() override { events.push_back("ConnectedToMaster"); }
    void OnJoinedLobby() override { events.push_back("JoinedLobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override {
        events.push_back("RoomListUpdate");
        lists.push_back(rooms);
    }
    void OnCreatedRoom() override { events.push_back("CreatedRoom"); }
    void OnCreateRoomFailed(int16_t code, const std::string&) override {
        lastErrorCode = code;
        events.push_back("CreateRoomFailed");
    }
    void OnJoinedRoom() override { events.push_back("JoinedRoom"); }
    void OnJoinRoomFailed(int16_t code, const std::string&) override {
        lastErrorCode = code;
        events.push_back("JoinRoomFailed");
    }
    void OnJoinRandomFailed(int16_t code, const std::string&) override {
        lastErrorCode = code;
        events.push_back("JoinRandomFailed");
    }
    void OnLeftRoom() override { events.push_back("LeftRoom"); }
    void OnDisconnected(DisconnectCause c) override {
        cause = c;
        events.push_back(std::string("Disconnected ") + DisconnectCauseName(c));
    }
    void OnPlayerEnteredRoom(const NetworkPlayer& p) override {
        events.push_back("PlayerEntered " + std::to_string(p.actorNumber));
    }
    void OnPlayerLeftRoom(const NetworkPlayer& p) override {
        events.push_back("PlayerLeft " + std::to_string(p.actorNumber));
    }
    void OnMasterClientSwitched(const NetworkPlayer& p) override {
        events.push_back("MasterSwitched " + std::to_string(p.actorNumber));
    }
    void OnPlayerInactive(const NetworkPlayer& p) override {
        events.push_back("PlayerInactive " + std::to_string(p.actorNumber));
    }
    void OnPlayerRejoinedRoom(const NetworkPlayer& p) override {
        events.push_back("PlayerRejoined " + std::to_string(p.actorNumber));
    }
    void OnReconnecting() override { events.push_back("Reconnecting"); }
    void OnRejoinedRoom() override { events.push_back("RejoinedRoom"); }
    void OnRoomPropertiesUpdate(const Properties& changed) override {
        events.push_back("RoomProperties");
        roomChanges.push_back(changed);
    }
    void OnPlayerPropertiesUpdate(const NetworkPlayer& p, const Properties&) override {
        events.push_back("PlayerProperties " + std::to_string(p.actorNumber));
    }
    void OnRpc(const RpcEvent& e) override { rpcs.push_back(e); }
    void OnInstantiate(const InstantiateEvent& e) override { created.push_back(e); }
    void OnDestroy(int32_t viewId) override { destroyed.push_back(viewId); }
    void OnSerialize(const SerializeEvent& e) override { states.push_back(e); }
    void OnRoomRejoined() override { events.push_back("RoomRejoined"); }
    void OnLevel(const std::string& scene, bool onJoin) override {
        levels.push_back(scene + (onJoin ? " (join)" : ""));
        // Pausing inside the callback stops the queue at the level message, so what follows it
        // waits until the test turns the queue on again.
        if (pauseOnLevel) client->SetMessageQueueRunning(false);
    }
    // Compares whole strings over everything recorded so far: "PlayerEntered 2" matches,
    // "PlayerEntered" alone does not.
    bool Saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

struct Participant {
    std::unique_ptr<RoomClient> client;
    Recorder rec;
    std::shared_ptr<ClientTransport> transport;  // its own, so a test can sever its link
    // Makes p->X reach the client while p.rec reaches the recorder.
    RoomClient* operator->() { return client.get(); }
};

class HubTest : public ::testing::Test {
protected:
    // Declared before the participants, so it is destroyed after them and their clients never
    // outlive it.
    LocalHub hub;
    // Held by pointer because each client keeps the address of its participant's recorder, and
    // tests keep references; growing the vector moves only the pointers.
    std::vector<std::unique_ptr<Participant>> participants;

    Participant& Add(const std::string& nickname, const std::string& appId = "arena") {
        ClientSettings settings;
        settings.appId = appId;
        settings.nickname = nickname;
        settings.userId = "id-" + nickname;
        settings.transport = hub.Transport();
        settings.log = [](int, const std::string&) {};
        auto p = std::make_unique<Participant>();
        p->transport = settings.transport;
        p->client = std::make_unique<RoomClient>(settings);
        p->rec.client = p->client.get();
        p->client->AddCallbacks(&p->rec);
        p->client->SetObjectHandler(&p->rec);
        participants.push_back(std::move(p));
        return *participants.back();
    }
    // One frame for everyone: read, apply, then move the hub clock.
    void Pump(int frames = 1, double dt = 0.05) {
        for (int f = 0; f < frames; ++f) {
            // All clients are serviced at the same hub time, in the order they were added; the
            // clock moves only once everyone has flushed.
            for (auto& p : participants) {
                p->client->Service(hub.Now());
                p->client->DispatchIncoming();
                p->client->Flush();
            }
            hub.Advance(dt);
        }
    }
    // Tests the condition before each frame, so one that already holds costs no time, and once
    // more after the last frame. The default of 200 frames at 0.05 is 10 seconds of hub time.
    bool PumpUntil(const std::function<bool()>& condition, int maxFrames = 200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            Pump();
        }
        return condition();
    }
    Participant& Connected(const std::string& nickname) {
        Participant& p = Add(nickname);
        p->ConnectToMaster("127.0.0.1", 5055);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A
        // failed connect is reported here and the test runs on.
        EXPECT_TRUE(PumpUntil([&] { return p->IsConnectedAndReady(); }));
        return p;
    }
    Participant& Creator(const std::string& nickname, const std::string& room,
                         RoomOptions options = {}) {
        Participant& p = Connected(nickname);
        p->CreateRoom(room, options);
        EXPECT_TRUE(PumpUntil([&] { return p->InRoom(); }));
        return p;
    }
    // Waits only until the joiner itself is in the room. Other members may not have heard of it
    // yet, so tests pump a few more frames before checking them.
    Participant& Joiner(const std::string& nickname, const std::string& room) {
        Participant& p = Connected(nickname);
        p->JoinRoom(room);
        EXPECT_TRUE(PumpUntil([&] { return p->InRoom(); }));
        return p;
    }
};

}  // namespace arena::net::testing
