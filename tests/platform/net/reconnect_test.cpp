// A player whose connection drops keeps its place for the room's grace and takes it back with
// the room's secret; nobody else can; after the grace it leaves as any leaver. In-process: the
// real server logic on the hub, links severed by the test, time on the hub's clock.
#include <algorithm>
#include <optional>

#include "hub_fixture.h"

namespace arena::net::testing {
namespace {

RoomOptions WithGrace(uint16_t seconds) {
    RoomOptions o;
    o.maxPlayers = 4;
    o.publishUserId = true;
    o.reconnectGrace = seconds;
    return o;
}

// A client that speaks bytes: to see what the server tells it and to ask for what a real
// client never would.
struct RawPeer {
    std::unique_ptr<ClientConnection> link;
    std::vector<Message> got;
    void Send(const Message& m) { link->Send(Encode(m), Channel::Reliable); }
    void Read() {
        TransportEvent e;
        while (link->Poll(e)) {
            if (e.kind != TransportEvent::Kind::Received) continue;
            if (auto d = Decode(e.data); d.message) got.push_back(std::move(*d.message));
        }
    }
    template <class M>
    std::optional<M> Last() const {
        for (auto it = got.rbegin(); it != got.rend(); ++it)
            if (auto* m = std::get_if<M>(&*it)) return *m;
        return std::nullopt;
    }
};

class Reconnect : public HubTest {
protected:
    RawPeer Raw(const std::string& name) {
        RawPeer r{hub.ConnectRaw(), {}};
        r.Send(Hello{kProtocolVersion, "arena", name, "id-" + name});
        return r;
    }
    bool PumpRaw(RawPeer& r, const std::function<bool()>& condition) {
        return PumpUntil([&] {
            r.Read();
            return condition();
        });
    }
};

TEST_F(Reconnect, ADroppedPlayerKeepsItsPlaceAndTakesItBackWithItsToken) {
    Participant& host = Creator("host", "keep", WithGrace(20));
    Participant& guest = Joiner("guest", "keep");
    const int32_t actor = guest->LocalActor();
    const int32_t view = guest->AllocateViewId();
    guest->SendInstantiate(Instantiate{view, "Character", glm::vec3(1), {1, 0, 0, 0}, false, {}});
    guest->SetPlayerProperties(actor, {{"team", NetValue(uint8_t{2})}});
    ASSERT_TRUE(PumpUntil([&] { return host.rec.created.size() == 1; }));

    hub.Sever(*guest.transport);
    ASSERT_TRUE(PumpUntil([&] { return host.rec.Saw("PlayerInactive " + std::to_string(actor)); }));
    // The others keep the player, marked inactive, and its character; the guest keeps its room.
    EXPECT_TRUE(host->FindPlayer(actor)->isInactive);
    EXPECT_TRUE(host.rec.destroyed.empty());
    EXPECT_FALSE(host.rec.Saw("PlayerLeft " + std::to_string(actor)));
    EXPECT_TRUE(guest.rec.Saw("Reconnecting"));
    EXPECT_FALSE(guest.rec.Saw("Disconnected Timeout"));

    // It connects again by itself and is the same player, with what it had.
    ASSERT_TRUE(PumpUntil([&] { return guest->InRoom(); }));
    EXPECT_TRUE(guest.rec.Saw("RoomRejoined"));
    EXPECT_TRUE(guest.rec.Saw("RejoinedRoom"));
    EXPECT_EQ(std::count(guest.rec.events.begin(), guest.rec.events.end(), "JoinedRoom"), 1);
    EXPECT_EQ(guest->LocalActor(), actor);
    EXPECT_EQ(guest->CurrentRoom()->name, "keep");
    EXPECT_FALSE(guest->IsMasterClient());
    EXPECT_EQ(*guest->LocalPlayer()->customProperties.at("team").Get<uint8_t>(), 2);
    ASSERT_TRUE(PumpUntil([&] { return host.rec.Saw("PlayerRejoined " + std::to_string(actor)); }));
    EXPECT_FALSE(host->FindPlayer(actor)->isInactive);
    // Its own object came back with the room's cache, and what it creates next is new.
    EXPECT_EQ(guest.rec.created.back().viewId, view);
    EXPECT_GT(guest->AllocateViewId(), view);
    // Traffic flows both ways again.
    host->SendRpc(999, "Hello", RpcTarget::Actor, actor, {});
    ASSERT_TRUE(PumpUntil([&] { return !guest.rec.rpcs.empty(); }));
    EXPECT_EQ(host->CurrentRoom()->PlayerCount(), 2);
}

TEST_F(Reconnect, TheMasterRoleMovesOnAtOnceAndTheReturningMasterIsAnOrdinaryPlayer) {
    Participant& host = Creator("host", "hand", WithGrace(20));
    Participant& guest = Joiner("guest", "hand");
    hub.Sever(*host.transport);
    ASSERT_TRUE(PumpUntil([&] { return guest->IsMasterClient(); }));
    EXPECT_TRUE(guest.rec.Saw("MasterSwitched " + std::to_string(guest->LocalActor())));
    // While it is away it acts as master of nothing.
    EXPECT_TRUE(host->Rejoining());
    EXPECT_FALSE(host->IsMasterClient());
    EXPECT_FALSE(host->SendLoadLevel("Arena01"));
    ASSERT_TRUE(PumpUntil([&] { return host->InRoom(); }));
    EXPECT_FALSE(host->IsMasterClient());
    EXPECT_EQ(host->MasterClient()->actorNumber, guest->LocalActor());
    EXPECT_TRUE(guest->IsMasterClient());
}

TEST_F(Reconnect, NobodyTakesAPlaceWithoutItsToken) {
    Participant& host = Creator("host", "safe", WithGrace(20));
    Participant& guest = Joiner("guest", "safe");
    const int32_t actor = guest->LocalActor();
    // An intruder in the same room knows its own token, the room and the guest's actor number.
    RawPeer intruder = Raw("intruder");
    ASSERT_TRUE(PumpRaw(intruder, [&] { return intruder.Last<Welcome>().has_value(); }));
    intruder.Send(JoinRoom{"safe"});
    ASSERT_TRUE(PumpRaw(intruder, [&] { return intruder.Last<JoinedRoom>().has_value(); }));
    const JoinedRoom joined = *intruder.Last<JoinedRoom>();
    ASSERT_EQ(joined.reconnectToken.size(), kReconnectTokenBytes);
    for (const PlayerInfo& p : joined.players)
        EXPECT_FALSE(p.inactive);
    // Nobody else's token is ever sent to it.
    EXPECT_NE(joined.localActor, actor);

    // The guest drops; its client is gone for good (nothing comes back on its own).
    hub.Sever(*guest.transport);
    participants.erase(participants.begin() + 1);
    ASSERT_TRUE(PumpUntil([&] { return host.rec.Saw("PlayerInactive " + std::to_string(actor)); }));

    struct Try {
        const char* what;
        std::vector<uint8_t> token;
    };
    const std::vector<Try> tries = {
        {"its own token for another's place", joined.reconnectToken},
        {"a made-up token", std::vector<uint8_t>(kReconnectTokenBytes, 0x5a)},
        {"no token", {}},
        {"a short token",
         std::vector<uint8_t>(joined.reconnectToken.begin(), joined.reconnectToken.begin() + 8)},
    };
    for (const Try& t : tries) {
        SCOPED_TRACE(t.what);
        RawPeer thief = Raw("thief");
        ASSERT_TRUE(PumpRaw(thief, [&] { return thief.Last<Welcome>().has_value(); }));
        thief.Send(RejoinRoom{"safe", actor, t.token});
        ASSERT_TRUE(PumpRaw(thief, [&] { return thief.Last<OperationFailed>().has_value(); }));
        EXPECT_EQ(thief.Last<OperationFailed>()->operation, Operation::RejoinRoom);
        EXPECT_EQ(thief.Last<OperationFailed>()->code, ErrorCode::RejoinRefused);
        EXPECT_FALSE(thief.Last<JoinedRoom>().has_value());
    }
    EXPECT_FALSE(host.rec.Saw("PlayerRejoined " + std::to_string(actor)));
    EXPECT_TRUE(host->FindPlayer(actor)->isInactive);
}

TEST_F(Reconnect, AfterTheGraceADroppedPlayerLeavesAsAnyLeaver) {
    struct Case {
        const char* what;
        uint16_t grace;
        bool severed;  // its link dies; else it disconnects on purpose
        double leavesAfter;
    };
    const std::vector<Case> cases = {
        {"dropped, grace 3 s", 3, true, 3.0},
        {"dropped in a room without grace", 0, true, 0.0},
        {"disconnected on purpose", 3, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        participants.clear();
        Participant& host = Creator("host", "", WithGrace(c.grace));
        const std::string room = host->CurrentRoom()->name;
        Participant& guest = Joiner("guest", room);
        const int32_t actor = guest->LocalActor();
        const int32_t view = guest->AllocateViewId();
        guest->SendInstantiate(
            Instantiate{view, "Character", glm::vec3(0), {1, 0, 0, 0}, false, {}});
        ASSERT_TRUE(PumpUntil([&] { return host.rec.created.size() == 1; }));
        if (c.severed) {
            hub.Sever(*guest.transport);
        } else {
            guest->Disconnect();
        }
        participants.pop_back();
        const double gone = hub.Now();
        ASSERT_TRUE(
            PumpUntil([&] { return host.rec.Saw("PlayerLeft " + std::to_string(actor)); }, 200));
        EXPECT_NEAR(hub.Now() - gone, c.leavesAfter, 0.4);
        EXPECT_EQ(host.rec.Saw("PlayerInactive " + std::to_string(actor)), c.leavesAfter > 0);
        // Its objects go with it, as today.
        ASSERT_EQ(host.rec.destroyed.size(), 1u);
        EXPECT_EQ(host.rec.destroyed[0], view);
        EXPECT_EQ(host->CurrentRoom()->PlayerCount(), 1);
    }
}

}  // namespace
}  // namespace arena::net::testing
