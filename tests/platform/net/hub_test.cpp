// Room service flows on the in-process hub: the real server logic, several clients, in order.
#include "hub_fixture.h"

#include <algorithm>
#include <set>

namespace arena::net::testing {
namespace {

// The usual room of these tests. "R" and "MM" are named as lobby keys and "secret" is not, which
// lets a test tell the two apart from outside the room.
RoomOptions Listed(uint8_t maxPlayers = 4) {
    RoomOptions o;
    o.maxPlayers = maxPlayers;
    o.publishUserId = true;
    o.lobbyKeys = {"R", "MM"};
    o.initialProperties = {
        {"R", NetValue("Arena")}, {"MM", NetValue(false)}, {"secret", NetValue(7)}};
    return o;
}

TEST_F(HubTest, RoomAppearsInLobbyListAndGoesWhenEmpty) {
    Participant& lobby = Connected("watcher");
    lobby->JoinLobby();
    ASSERT_TRUE(PumpUntil([&] { return lobby->InLobby(); }));
    EXPECT_TRUE(lobby->RoomList().empty());

    Participant& host = Creator("host", "", Listed());
    // The list is pushed at intervals and not at once; 60 frames are 3 seconds, enough for a push
    // to come round.
    ASSERT_TRUE(PumpUntil([&] { return lobby->RoomList().size() == 1; }, 60));
    const RoomInfo& info = lobby->RoomList()[0];
    EXPECT_EQ(info.name, host->CurrentRoom()->name);
    EXPECT_FALSE(info.name.empty());  // the server named it
    EXPECT_EQ(info.playerCount, 1);
    EXPECT_EQ(info.maxPlayers, 4);
    // Only lobby-visible keys travel to the lobby.
    EXPECT_EQ(info.customProperties.count("R"), 1u);
    EXPECT_EQ(info.customProperties.count("secret"), 0u);

    host->LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return lobby->RoomList().empty(); }, 60));
    EXPECT_TRUE(host.rec.Saw("LeftRoom"));
    EXPECT_EQ(host->State(), ClientState::ConnectedToMaster);
}

TEST_F(HubTest, RoomListIsPushedAtMostOncePerSecond) {
    Participant& lobby = Connected("watcher");
    lobby->JoinLobby();
    ASSERT_TRUE(PumpUntil([&] { return lobby->InLobby(); }));
    Participant& host = Creator("host", "busy", Listed());
    // 25 frames of 0.05 are 1.25 seconds, longer than the one-second interval, so the first push
    // is not counted below.
    Pump(25);  // let the first push go out
    size_t before = lobby.rec.lists.size();
    // Ten visible changes within half a second give at most one more push in that time.
    for (int i = 0; i < 10; ++i) {
        host->SetRoomProperties({{"R", NetValue("name " + std::to_string(i))}});
        Pump(1, 0.05);
    }
    EXPECT_LE(lobby.rec.lists.size() - before, 1u);
    // Another 1.5 seconds brings the next push. It must carry "name 9": changes between pushes may
    // be merged, but the last one may not be lost.
    Pump(30);
    ASSERT_FALSE(lobby.rec.lists.empty());
    EXPECT_EQ(*lobby.rec.lists.back()[0].customProperties.at("R").Get<std::string>(), "name 9");
}

TEST_F(HubTest, JoinByNameSeesEveryoneAndTheMaster) {
    Participant& a = Creator("alice", "duel", Listed());
    Participant& b = Joiner("bob", "duel");
    // Joiner returns once bob is in; alice needs further frames to hear of it.
    Pump(2);
    EXPECT_TRUE(a.rec.Saw("CreatedRoom"));
    EXPECT_FALSE(b.rec.Saw("CreatedRoom"));
    EXPECT_TRUE(b.rec.Saw("JoinedRoom"));
    // Actor numbers follow the order of joining: alice is 1 and bob is 2.
    EXPECT_TRUE(a.rec.Saw("PlayerEntered 2"));
    EXPECT_TRUE(a->IsMasterClient());
    EXPECT_FALSE(b->IsMasterClient());
    ASSERT_EQ(b->CurrentRoom()->PlayerCount(), 2);
    EXPECT_EQ(b->FindPlayer(1)->nickname, "alice");
    EXPECT_EQ(b->FindPlayer(1)->userId, "id-alice");  // published to all
    EXPECT_TRUE(b->FindPlayer(1)->isMasterClient);
    EXPECT_TRUE(b->LocalPlayer()->isLocal);
}

TEST_F(HubTest, JoinFailuresCarryTheirCodes) {
    // The room holds two, and alice and bob fill it.
    Creator("alice", "small", Listed(2));
    Joiner("bob", "small");
    struct Case {
        const char* room;
        ErrorCode code;
    };
    for (Case c : {Case{"small", ErrorCode::RoomFull}, Case{"nowhere", ErrorCode::RoomNotFound}}) {
        SCOPED_TRACE(c.room);
        // A new client for each case, since the recorder keeps old events and an earlier
        // JoinRoomFailed would satisfy the wait.
        Participant& late = Connected(std::string("late-") + c.room);
        late->JoinRoom(c.room);
        ASSERT_TRUE(PumpUntil([&] { return late.rec.Saw("JoinRoomFailed"); }));
        EXPECT_EQ(late.rec.lastErrorCode, static_cast<int16_t>(c.code));
        // A refused join leaves the client connected and back on the master, where it can try
        // again.
        EXPECT_EQ(late->State(), ClientState::ConnectedToMaster);
    }
    Participant& again = Connected("again");
    again->CreateRoom("small", {});
    ASSERT_TRUE(PumpUntil([&] { return again.rec.Saw("CreateRoomFailed"); }));
    EXPECT_EQ(again.rec.lastErrorCode, static_cast<int16_t>(ErrorCode::RoomNameTaken));
}

TEST_F(HubTest, ClosedRoomRefusesJoins) {
    Participant& a = Creator("alice", "closed", Listed());
    // Only the middle option is given, and false there closes the room.
    a->SetRoomOptions(SetRoomOptions{std::nullopt, false, std::nullopt});
    Pump(2);
    Participant& b = Connected("bob");
    b->JoinRoom("closed");
    ASSERT_TRUE(PumpUntil([&] { return b.rec.Saw("JoinRoomFailed"); }));
    EXPECT_EQ(b.rec.lastErrorCode, static_cast<int16_t>(ErrorCode::RoomClosed));
}

TEST_F(HubTest, JoinRandomMatchesExpectedProperties) {
    RoomOptions match = Listed();
    match.initialProperties["MM"] = NetValue(true);
    // Created before "mm", which makes it the older room; the case without a filter depends on
    // this order.
    Creator("normal", "normal", Listed());
    Participant& mm = Creator("matcher", "mm", match);
    struct Case {
        Properties expected;
        const char* room;  // null: no match
    };
    // "normal" has MM false and "mm" has MM true, so a bool filter picks exactly one. The last
    // three fail on the value's type, on a different value and on a key that neither room has.
    std::vector<Case> cases = {
        {{{"MM", NetValue(true)}}, "mm"},
        {{{"MM", NetValue(false)}}, "normal"},
        {{}, "normal"},                             // oldest first
        {{{"MM", NetValue(uint8_t{1})}}, nullptr},  // a byte is not a bool
        {{{"R", NetValue("Elsewhere")}}, nullptr},
        {{{"missing", NetValue(1)}}, nullptr},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(n);
        Participant& p = Connected("seeker" + std::to_string(n++));
        p->JoinRandomRoom(c.expected);
        // Waits for either outcome, so a wrong one fails at the checks below instead of using up
        // all the frames.
        ASSERT_TRUE(PumpUntil([&] { return p->InRoom() || p.rec.Saw("JoinRandomFailed"); }));
        if (c.room) {
            ASSERT_TRUE(p->InRoom());
            EXPECT_EQ(p->CurrentRoom()->name, c.room);
            // The seeker leaves so that the next case finds the rooms with their creators alone
            // again.
            p->LeaveRoom();
            Pump(2);
        } else {
            EXPECT_EQ(p.rec.lastErrorCode, static_cast<int16_t>(ErrorCode::NoMatchFound));
        }
    }
    EXPECT_TRUE(mm->InRoom());
}

TEST_F(HubTest, PropertiesAndNoticesReachEveryone) {
    Participant& a = Creator("alice", "props", Listed());
    Participant& b = Joiner("bob", "props");
    Participant& c = Joiner("carol", "props");
    Pump(2);
    Properties change{{"G", NetValue("DeathMatch")},
                      {"Gbc", NetValue(4)},
                      {"v3", NetValue(glm::vec3(1, 2, 3))},
                      {"f", NetValue(0.5f)},
                      {"St", NetValue(uint8_t{1})}};
    // Bob is not the master; any member may change the room's own properties.
    b->SetRoomProperties(change);
    Pump(3);
    for (Participant* p : {&a, &b, &c}) {
        SCOPED_TRACE(p->client->Nickname());
        // One call with five keys gives one notice, and the sender gets it as well.
        EXPECT_EQ(p->rec.roomChanges.size(), 1u);
        EXPECT_EQ(p->client->CurrentRoom()->customProperties.at("Gbc"), NetValue(4));
        EXPECT_EQ(p->client->CurrentRoom()->customProperties.at("v3"),
                  NetValue(glm::vec3(1, 2, 3)));
    }
    // A null value removes the key.
    a->SetRoomProperties({{"Gbc", NetValue()}});
    Pump(3);
    EXPECT_EQ(c->CurrentRoom()->customProperties.count("Gbc"), 0u);

    // Own player properties; the master may set anyone's, others may not.
    b->SetPlayerProperties(b->LocalActor(), {{"St", NetValue(uint8_t{1})}});
    a->SetPlayerProperties(c->LocalActor(), {{"team", NetValue(uint8_t{2})}});
    // Refused on the client itself: the result is false at once, with no frame pumped.
    EXPECT_FALSE(b->SetPlayerProperties(c->LocalActor(), {{"team", NetValue(uint8_t{1})}}));
    Pump(3);
    // Bob is actor 2 and carol actor 3. The value 2 for "team" shows that the master's change
    // stood and bob's attempt left no trace.
    for (Participant* p : {&a, &b, &c}) {
        EXPECT_EQ(p->client->FindPlayer(2)->customProperties.at("St"), NetValue(uint8_t{1}));
        EXPECT_EQ(p->client->FindPlayer(3)->customProperties.at("team"), NetValue(uint8_t{2}));
        EXPECT_TRUE(p->rec.Saw("PlayerProperties 3"));
    }
}

TEST_F(HubTest, RemoteCallTargetsOrderAndSender) {
    Participant& a = Creator("alice", "rpc", Listed());
    Participant& b = Joiner("bob", "rpc");
    Participant& c = Joiner("carol", "rpc");
    Pump(2);
    for (auto* p : {&a, &b, &c})
        p->rec.rpcs.clear();
    // The number after the target is an actor and counts only for RpcTarget::Actor; 3 is carol.
    // The other calls pass 0.
    b->SendRpc(999, "ToAll1", RpcTarget::All, 0, {NetValue(1)});
    b->SendRpc(999, "ToOthers", RpcTarget::Others, 0, {});
    b->SendRpc(999, "ToMaster", RpcTarget::MasterClient, 0, {NetValue("x")});
    b->SendRpc(999, "ToCarol", RpcTarget::Actor, 3, {NetValue(std::vector<int32_t>{1, 2})});
    b->SendRpc(999, "ToAll2", RpcTarget::All, 0, {NetValue(NetArray{NetValue(1), NetValue("a")})});
    Pump(3);
    auto names = [](const Recorder& r) {
        std::vector<std::string> out;
        for (auto& e : r.rpcs)
            out.push_back(e.method);
        return out;
    };
    using V = std::vector<std::string>;
    // Alice, as master, gets everything but the call to carol. Carol gets everything but the call
    // to the master. Nobody's order changes, although the targets differ from call to call.
    EXPECT_EQ(names(a.rec), (V{"ToAll1", "ToOthers", "ToMaster", "ToAll2"}));
    EXPECT_EQ(names(b.rec), (V{"ToAll1", "ToAll2"}));  // the sender gets its own, in order
    EXPECT_EQ(names(c.rec), (V{"ToAll1", "ToOthers", "ToCarol", "ToAll2"}));
    for (auto* p : {&a, &b, &c})
        for (auto& e : p->rec.rpcs)
            EXPECT_EQ(e.sender, 2) << e.method;  // stamped by the server
    // Index 2 is "ToCarol", the only call that carries an int32 list, and it arrives as the same
    // type.
    EXPECT_EQ(c.rec.rpcs[2].args[0], NetValue(std::vector<int32_t>{1, 2}));
}

// A method's name goes to a room once; calls then carry the room's number for it, both ways,
// and a late joiner learns the numbers given before it came.
TEST_F(HubTest, MethodNamesTravelOncePerRoomAndJoinersLearnTheirNumbers) {
    Participant& a = Creator("alice", "calls", Listed());
    Participant& b = Joiner("bob", "calls");
    Pump(2);
    const std::string name = "RpcUpdateEquippedWeaponsAmmo";
    // Measures one call by the growth of the sender's upload and the receiver's download over
    // three frames. The arguments are the same each time, so the name is the main difference; any
    // other traffic in those frames is counted too.
    auto cost = [&](Participant& from, Participant& to) {
        uint64_t sent = from->BytesSent(), got = to->BytesReceived();
        from->SendRpc(999, name, RpcTarget::All, 0, {NetValue(1), NetValue(30), NetValue(90)});
        Pump(3);
        return std::pair(from->BytesSent() - sent, to->BytesReceived() - got);
    };
    auto [firstUp, firstDown] = cost(b, a);
    auto [againUp, againDown] = cost(b, a);
    // The name has 28 characters, so a repeated call must cost more than 28 bytes less than the
    // first, both from the server and to it.
    EXPECT_LT(againDown + name.size(), firstDown);
    EXPECT_LT(againUp + name.size(), firstUp);
    Participant& c = Joiner("carol", "calls");
    Pump(2);
    auto [joinerUp, joinerDown] = cost(c, a);
    EXPECT_LT(joinerUp + name.size(), firstUp);  // carol sends it by number at once
    for (auto* p : {&a, &b, &c}) {
        ASSERT_FALSE(p->rec.rpcs.empty());
        EXPECT_EQ(p->rec.rpcs.back().method, name);
        EXPECT_EQ(p->rec.rpcs.back().args.size(), 3u);
    }
    // Two calls from bob and one from carol. The numbers are turned back into the name before the
    // handler sees them.
    EXPECT_EQ(a.rec.rpcs.size(), 3u);
    EXPECT_EQ(a.rec.rpcs.back().sender, c->LocalActor());
}

TEST_F(HubTest, CachedCreationsForLateJoinerAndLeaverObjects) {
    Participant& a = Creator("alice", "objects", Listed());
    Participant& b = Joiner("bob", "objects");
    Pump(2);
    // Ids are handed out by the client itself, without asking the server, from a range that
    // belongs to its actor.
    int32_t bobsChar = b->AllocateViewId();
    int32_t bot = a->AllocateViewId();
    int32_t gone = a->AllocateViewId();
    // Bob is actor 2, so his range starts after 2 * kViewIdsPerActor and his first id is one past
    // that.
    EXPECT_EQ(bobsChar, 2 * kViewIdsPerActor + 1);
    b->SendInstantiate(
        Instantiate{bobsChar, "Character", glm::vec3(1, 0, 0), {1, 0, 0, 0}, false, {}});
    a->SendInstantiate(Instantiate{bot, "Bot", glm::vec3(0), {1, 0, 0, 0}, true, {NetValue(5)}});
    a->SendInstantiate(Instantiate{gone, "Pickup", glm::vec3(0), {1, 0, 0, 0}, true, {}});
    a->SendDestroy(gone);
    Pump(3);
    // Alice sees only bob's character: creations are not sent back to the one who made them.
    ASSERT_EQ(a.rec.created.size(), 1u);
    EXPECT_EQ(a.rec.created[0].owner, 2);

    Participant& c = Joiner("carol", "objects");
    Pump(2);
    ASSERT_EQ(c.rec.created.size(), 2u);  // the destroyed pickup is no longer cached
    EXPECT_EQ(c.rec.created[0].viewId, bobsChar);
    EXPECT_EQ(c.rec.created[1].viewId, bot);
    // A room object belongs to no player and has owner 0, which is why it outlasts those who
    // leave.
    EXPECT_EQ(c.rec.created[1].owner, 0);
    EXPECT_EQ(c.rec.created[1].data[0], NetValue(5));

    b->LeaveRoom();
    Pump(3);
    // Bob's character goes for everyone; the room's bot stays.
    EXPECT_EQ(a.rec.destroyed, (std::vector<int32_t>{bobsChar}));
    EXPECT_EQ(c.rec.destroyed, (std::vector<int32_t>{bobsChar}));
    Participant& d = Joiner("dave", "objects");
    Pump(2);
    // Dave joins after bob left. Only the bot is replayed, so the leaver's objects are gone from
    // the cache as well as from the members' scenes.
    ASSERT_EQ(d.rec.created.size(), 1u);
    EXPECT_EQ(d.rec.created[0].viewId, bot);
}

TEST_F(HubTest, ServerRefusesCreationsOutsideTheSendersRights) {
    Participant& a = Creator("alice", "rights", Listed());
    Participant& b = Joiner("bob", "rights");
    Pump(2);
    int32_t alices = a->AllocateViewId();
    // Bob claims Alice's range, makes a room object without being master, destroys Alice's.
    b->SendInstantiate(Instantiate{alices, "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
    b->SendInstantiate(
        Instantiate{b->AllocateViewId(), "Bot", glm::vec3(0), {1, 0, 0, 0}, true, {}});
    a->SendInstantiate(Instantiate{alices, "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
    b->SendDestroy(alices);
    Pump(3);
    // Of the three creations sent, bob hears of just one, alice's own, with owner 1. His claim on
    // the same id did not take it from her.
    ASSERT_EQ(b.rec.created.size(), 1u);
    EXPECT_EQ(b.rec.created[0].owner, 1);
    // Neither of bob's creations was relayed, and his destroy below had no effect for him either.
    EXPECT_TRUE(a.rec.created.empty());
    EXPECT_TRUE(b.rec.destroyed.empty());
    EXPECT_TRUE(b->InRoom());  // refused, not thrown out
}

TEST_F(HubTest, NextMasterIsChosenWhenTheMasterLeaves) {
    Participant& a = Creator("alice", "master", Listed());
    Participant& b = Joiner("bob", "master");
    Participant& c = Joiner("carol", "master");
    Pump(2);
    // Disconnects outright instead of leaving the room first; the others must still be told that
    // she left and who the master is now.
    a->Disconnect();
    Pump(3);
    EXPECT_TRUE(a.rec.Saw("Disconnected DisconnectByClient"));
    for (Participant* p : {&b, &c}) {
        EXPECT_TRUE(p->rec.Saw("PlayerLeft 1"));
        // Actors 2 and 3 remain, and both clients must agree on 2.
        EXPECT_TRUE(p->rec.Saw("MasterSwitched 2"));
        EXPECT_EQ(p->client->CurrentRoom()->masterActor, 2);
    }
    EXPECT_TRUE(b->IsMasterClient());
    // The master may hand the role on.
    b->SetMasterClient(3);
    Pump(3);
    EXPECT_TRUE(c->IsMasterClient());
    // Having handed the role on, bob is an ordinary member and is refused at once.
    EXPECT_FALSE(b->SetMasterClient(2));
}

TEST_F(HubTest, LateJoinerGetsTheMastersLevelBeforeCachedObjects) {
    Participant& a = Creator("alice", "level", Listed());
    Participant& b = Joiner("bob", "level");
    a->SendLoadLevel("Arena01");
    Pump(3);
    EXPECT_EQ(b.rec.levels, (std::vector<std::string>{"Arena01"}));
    EXPECT_TRUE(a.rec.levels.empty());  // the master loads it itself
    // Sent after the level and kept by the server, so a later joiner must get the level first and
    // the bot second.
    a->SendInstantiate(
        Instantiate{a->AllocateViewId(), "Bot", glm::vec3(0), {1, 0, 0, 0}, true, {}});
    Pump(2);

    Participant& c = Connected("carol");
    c.rec.pauseOnLevel = true;  // as the engine layer does while the scene loads
    c->JoinRoom("level");
    ASSERT_TRUE(PumpUntil([&] { return !c.rec.levels.empty(); }));
    // The same level reached bob without the suffix: the handler can tell a level loaded during
    // play from one handed over on joining.
    EXPECT_EQ(c.rec.levels[0], "Arena01 (join)");
    // Frames go by with the client still serviced, so messages keep arriving and wait in the queue
    // instead of being lost.
    Pump(5);
    EXPECT_TRUE(c.rec.created.empty());  // queue paused: nothing applied to a missing scene
    EXPECT_GT(c->QueuedMessages(), 0u);
    c->SetMessageQueueRunning(true);
    // One frame is enough, since the messages are already on the client and only have to be
    // dispatched.
    Pump(1);
    EXPECT_EQ(c.rec.created.size(), 1u);
}

TEST_F(HubTest, OnlyTheMasterLoadsLevels) {
    Creator("alice", "lvl", Listed());
    Participant& b = Joiner("bob", "lvl");
    EXPECT_FALSE(b->SendLoadLevel("Other"));
}

TEST_F(HubTest, StateUpdatesGoUnreliableToOthersFromTheController) {
    Participant& a = Creator("alice", "state", Listed());
    Participant& b = Joiner("bob", "state");
    Pump(2);
    int32_t mine = b->AllocateViewId();
    b->SendInstantiate(Instantiate{mine, "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
    Pump(2);
    // One update with two entries, of which bob controls only the first. The server drops the
    // other entry and relays the rest.
    b->SendSerialize(
        Serialize{1234, {{mine, {1, 2, 3}}, {998, {9}}}});  // 998: scene view, master's
    a->SendSerialize(Serialize{99, {{998, {7}}}});
    Pump(2);
    // Each side gets only the other's update; the sender's own does not come back.
    ASSERT_EQ(a.rec.states.size(), 1u);
    EXPECT_EQ(a.rec.states[0].sender, 2);
    ASSERT_EQ(a.rec.states[0].entries.size(), 1u);  // bob's claim on the scene view dropped
    EXPECT_EQ(a.rec.states[0].entries[0].viewId, mine);
    ASSERT_EQ(b.rec.states.size(), 1u);
    EXPECT_EQ(b.rec.states[0].entries[0].viewId, 998);
}

// The server relays the state updates it got since its last tick together: each member gets
// everyone else's in as few messages as fit a datagram each, every update once and in order.
TEST_F(HubTest, StateUpdatesOfATickTravelTogetherInDatagramSizedMessages) {
    Participant& a = Creator("alice", "batch", Listed());
    Participant& b = Joiner("bob", "batch");
    // A bare connection next to the clients. RoomClient hands updates to its handler one at a
    // time, so only raw messages show how they were packed and how large they are.
    auto raw = hub.ConnectRaw();
    // Done by hand, what a client does for itself: the greeting first, then the join. The reliable
    // channel keeps the two in that order.
    raw->Send(Encode(Hello{kProtocolVersion, "arena", "raw", "raw"}), Channel::Reliable);
    raw->Send(Encode(JoinRoom{"batch"}), Channel::Reliable);
    Pump(2);
    // The first 20 ids are alice's and the last 20 bob's; the sending loop below relies on this
    // split.
    std::vector<int32_t> views;
    for (auto* p : {&a, &b})
        for (int i = 0; i < 20; ++i) {
            views.push_back((*p)->AllocateViewId());
            (*p)->SendInstantiate(
                Instantiate{views.back(), "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
        }
    Pump(2);
    TransportEvent ev;
    // Empties the connection of join and creation messages, so the loop further down starts from
    // the updates.
    while (raw->Poll(ev)) {
    }
    a.rec.states.clear();
    // Each update carries its index as its time, which lets the receiver check both count and
    // order. Each sender uses only views of its own, as entries for others' views would be
    // dropped.
    for (size_t i = 0; i < views.size(); ++i)
        (i < 20 ? a : b)
            ->SendSerialize(
                Serialize{static_cast<uint32_t>(i), {{views[i], std::vector<uint8_t>(50, 7)}}});
    // Both clients flush within this one frame before the clock moves, so the server has all 40
    // updates at its next tick.
    Pump(1);
    std::vector<uint32_t> times;
    size_t messages = 0;
    while (raw->Poll(ev)) {
        if (ev.kind != TransportEvent::Kind::Received) continue;
        auto d = Decode(ev.data);
        ASSERT_TRUE(d.message) << d.error;
        auto* batch = std::get_if<SerializeEvents>(&*d.message);
        if (!batch) continue;
        ++messages;
        // The limit holds for the whole encoded message and not just the states in it. The states
        // alone are 40 * 50 = 2000 bytes, so a single message could not hold them.
        EXPECT_LE(ev.data.size(), 1200u);
        for (auto& e : batch->events)
            times.push_back(e.timeMs);
    }
    EXPECT_GE(messages, 2u);       // 40 updates of 50 bytes do not fit one datagram
    EXPECT_LT(messages, 10u);      // but go in few
    ASSERT_EQ(times.size(), 40u);  // every one once
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], i);  // in the order they came
    // Alice gets bob's only, as single events to her handler.
    Pump(1);
    // Updates 0 to 19 are alice's own and do not come back, so her first is number 20.
    ASSERT_EQ(a.rec.states.size(), 20u);
    EXPECT_EQ(a.rec.states.front().timeMs, 20u);
    EXPECT_EQ(a.rec.states.front().sender, b->LocalActor());
}

TEST_F(HubTest, JitterDuplicationAndReorderingSpareTheReliableOrder) {
    Participant& a = Creator("alice", "rough", Listed());
    Participant& b = Joiner("bob", "rough");
    Pump(2);
    // The rough link is set up only after both are in the room, so that joining is not part of
    // what is tested.
    hub.SetLatency("127.0.0.1", 5055, 0.05);
    hub.SetJitter(0.04);
    hub.SetUnreliableLoss(0.1, 7);
    hub.SetUnreliableDuplication(0.2);
    hub.SetUnreliableReordering(0.2, 0.05);
    int32_t mine = a->AllocateViewId();
    a->SendInstantiate(Instantiate{mine, "Cube", glm::vec3(0), {1, 0, 0, 0}, false, {}});
    for (int i = 0; i < 200; ++i) {
        a->SendRpc(mine, "Step", RpcTarget::Others, 0, {NetValue(i)});
        a->SendSerialize(Serialize{static_cast<uint32_t>(i), {{mine, {1}}}});
        // Frames of 0.01 are shorter than the jitter of 0.04, so neighbouring messages can
        // overtake each other on the way.
        Pump(1, 0.01);
    }
    // 30 frames of 0.05 give the last calls 1.5 seconds to arrive, including any that have to be
    // sent again.
    Pump(30);
    // Every remote call arrives once and in order, whatever the jitter.
    ASSERT_EQ(b.rec.rpcs.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(*b.rec.rpcs[static_cast<size_t>(i)].args[0].Get<int32_t>(), i);
    // State updates: some lost, some twice, some out of order.
    std::vector<uint32_t> times;
    for (auto& s : b.rec.states)
        times.push_back(s.timeMs);
    // Fewer distinct times than the 200 sent shows loss, more entries than distinct times shows
    // duplicates, and an unsorted list shows reordering. The client passes states on as they come,
    // so a handler has to cope with all three.
    std::set<uint32_t> distinct(times.begin(), times.end());
    EXPECT_LT(distinct.size(), 200u);
    EXPECT_GT(distinct.size(), 150u);
    EXPECT_GT(times.size(), distinct.size());
    EXPECT_FALSE(std::is_sorted(times.begin(), times.end()));
}

TEST_F(HubTest, ASilentServerIsReportedAtOnceAndGivenUpAfterTheTimeout) {
    Participant& a = Creator("alice", "quiet", Listed());
    const ClientSettings& s = a->settings();
    // A short outage: reported silent, then heard again, still in the room.
    hub.StartOutage(s.silenceWarning + 1.0);
    ASSERT_TRUE(PumpUntil([&] { return a->ServerSilent(); }, 100));
    EXPECT_GE(a->SecondsSinceHeard(), s.silenceWarning);
    // The 0.2 allows for time moving in frames of 0.05: the warning is seen at the first frame
    // past the limit, not exactly on it.
    EXPECT_LT(a->SecondsSinceHeard(), s.silenceWarning + 0.2);
    ASSERT_TRUE(PumpUntil([&] { return !a->ServerSilent(); }, 100));
    EXPECT_TRUE(a->InRoom());
    EXPECT_LT(a->SecondsSinceHeard(), 1.5);

    // A long one: the client gives up on the connection once the time-out has passed (counted
    // from the last word, at most a ping interval before the cut), keeps the room while it
    // tries to get back in, and gives that up too when the room's grace is over.
    double cut = hub.Now();
    // Far longer than the time-out and the grace together, so no attempt to get back in can
    // succeed.
    hub.StartOutage(600);
    ASSERT_TRUE(PumpUntil([&] { return a->Rejoining(); }, 400));
    EXPECT_TRUE(a.rec.Saw("Reconnecting"));
    EXPECT_GE(hub.Now() - cut, s.silenceTimeout - s.pingInterval - 0.1);
    EXPECT_LE(hub.Now() - cut, s.silenceTimeout + 0.2);
    // While rejoining, OnDisconnected has not been raised and the room is still there to read;
    // both change only when the grace runs out.
    EXPECT_EQ(a.rec.cause, DisconnectCause::None);
    ASSERT_NE(a->CurrentRoom(), nullptr);
    // The grace is measured from here, where the connection was given up, and not from the cut.
    double dropped = hub.Now();
    ASSERT_TRUE(PumpUntil([&] { return a.rec.cause != DisconnectCause::None; }, 1000));
    EXPECT_EQ(a.rec.cause, DisconnectCause::Timeout);
    EXPECT_FALSE(a->InRoom());
    EXPECT_EQ(a->CurrentRoom(), nullptr);
    EXPECT_NEAR(hub.Now() - dropped, kDefaultReconnectGrace, 0.2);
}

TEST_F(HubTest, WrongApplicationIdIsRefusedWithAReason) {
    Participant& p = Add("stranger", "another-game");
    p->ConnectToMaster("127.0.0.1", 5055);
    // Both parts are needed: the state says the connection is over, and an event says the recorder
    // has been told, which is when its cause is set.
    ASSERT_TRUE(PumpUntil(
        [&] { return p->State() == ClientState::Disconnected && !p.rec.events.empty(); }));
    EXPECT_EQ(p.rec.cause, DisconnectCause::InvalidAppId);
    // The reason quotes the id that was offered, so a wrong setting can be recognised from the
    // message.
    EXPECT_NE(p->LastDisconnectReason().find("another-game"), std::string::npos);
    EXPECT_FALSE(p.rec.Saw("ConnectedToMaster"));
}

TEST_F(HubTest, NothingListeningIsAConnectFailure) {
    Participant& p = Add("lost");
    // The hub's server is on port 5055; nothing was added on 6000.
    p->ConnectToMaster("127.0.0.1", 6000);
    ASSERT_TRUE(PumpUntil([&] { return !p.rec.events.empty(); }));
    EXPECT_EQ(p.rec.cause, DisconnectCause::ConnectFailed);
    EXPECT_TRUE(IsError(p.rec.cause));
}

// A client that was not serviced for a while (a loading screen, a tool that connects later)
// times its connection from the next Service, not from the last one before it.
TEST_F(HubTest, ConnectTimeOutCountsFromTheFirstServiceAfterTheConnect) {
    hub.SetLatency("127.0.0.1", 5055, 0.1);
    hub.AddServer(ServerConfig{}, "other.test", 5055, 0.1);
    Participant& direct = Add("direct");
    Participant& best = Add("best");
    // Copies the settings of the client about to be replaced, so the new one keeps its transport,
    // then adds the regions.
    ClientSettings settings = best->settings();
    settings.regions = {{"local", "127.0.0.1", 5055}, {"other", "other.test", 5055}};
    best.client = std::make_unique<RoomClient>(settings);
    // The recorder was registered with the client just destroyed and has to be attached to the new
    // one. The object handler is not attached again, as this test uses no objects.
    best.client->AddCallbacks(&best.rec);
    best.rec.client = best.client.get();
    // Gives every client a Service time to remember. The 60 seconds that follow pass without one,
    // so timing from that old moment would end both connects at their first frame.
    Pump();
    hub.Advance(60);
    ASSERT_TRUE(direct->ConnectToMaster("127.0.0.1", 5055));
    ASSERT_TRUE(best->ConnectToBestRegion());
    ASSERT_TRUE(
        PumpUntil([&] { return direct->IsConnectedAndReady() && best->IsConnectedAndReady(); }));
    EXPECT_EQ(best->RegionPings().size(), 2u);

    // A server that does not answer is still given up after the time-out.
    Participant& late = Add("late");
    Pump();
    hub.Advance(60);
    // Three times the time-out, so the link cannot come back before the client gives up.
    hub.StartOutage(3 * late->settings().connectTimeout);
    ASSERT_TRUE(late->ConnectToMaster("127.0.0.1", 5055));
    double start = hub.Now();
    ASSERT_TRUE(PumpUntil([&] { return !late.rec.events.empty(); }, 1000));
    EXPECT_EQ(late.rec.cause, DisconnectCause::ConnectFailed);
    // The wait must be one full time-out from the connect: neither cut short by the 60 idle
    // seconds nor lengthened by them.
    EXPECT_NEAR(hub.Now() - start, late->settings().connectTimeout, 0.1);
}

TEST_F(HubTest, BestRegionIsTheLowestPing) {
    ServerConfig far, near;
    far.region = "far";
    near.region = "near";
    hub.AddServer(far, "far.test", 5055, 0.2);
    hub.AddServer(near, "near.test", 5055, 0.05);
    ClientSettings settings;
    settings.transport = hub.Transport();
    settings.regions = {
        {"local", "127.0.0.1", 5055}, {"far", "far.test", 5055}, {"near", "near.test", 5055}};
    // The latencies are 0.1 for local, 0.2 for far and 0.05 for near. The best region is the last
    // in the list, so taking the first one or the first to be configured would fail.
    hub.SetLatency("127.0.0.1", 5055, 0.1);
    Participant& p = Add("traveller");
    // Regions are part of the settings given at construction, so the client made by Add is
    // replaced by one that knows all three.
    p.client = std::make_unique<RoomClient>(settings);
    p.client->AddCallbacks(&p.rec);
    ASSERT_TRUE(p->ConnectToBestRegion());
    ASSERT_TRUE(PumpUntil([&] { return p->IsConnectedAndReady(); }, 400));
    EXPECT_EQ(p->Region(), "near");
    ASSERT_EQ(p->RegionPings().size(), 3u);
    // Pings are listed in the order of settings.regions: index 1 is far and index 2 is near.
    EXPECT_GT(p->RegionPings()[1].second, p->RegionPings()[2].second);

    Participant& q = Add("chooser");
    q.client = std::make_unique<RoomClient>(settings);
    // Naming a region overrides the ping: far is the slowest of the three and is still used.
    ASSERT_TRUE(q->ConnectToRegion("far"));
    ASSERT_TRUE(PumpUntil([&] { return q->IsConnectedAndReady(); }, 400));
    EXPECT_EQ(q->Region(), "far");
    // A region not in the settings is refused at once, without a connection attempt.
    EXPECT_FALSE(q->ConnectToRegion("mars"));
}

TEST_F(HubTest, CountsOfPlayersAndRooms) {
    Participant& a = Creator("alice", "count", Listed());
    Joiner("bob", "count");
    Participant& lobby = Connected("watcher");
    lobby->JoinLobby();
    // 1.5 seconds, so that the counts have also reached the client in the lobby, which is checked
    // after the server's own.
    Pump(30);
    AppStats s = hub.Server()->Stats();
    // Alice and bob are in the room and the watcher is on the master: 2 + 1 = 3 players.
    EXPECT_EQ(s.players, 3);
    EXPECT_EQ(s.playersInRooms, 2);
    EXPECT_EQ(s.playersOnMaster, 1);
    EXPECT_EQ(s.rooms, 1);
    EXPECT_EQ(lobby->Stats().players, 3);
    EXPECT_EQ(lobby->Stats().rooms, 1);
    EXPECT_TRUE(a->InRoom());
}

}  // namespace
}  // namespace arena::net::testing
