// The server against bad peers: malformed or unexpected messages and floods close that peer
// with a logged reason; everyone else carries on.
#include <random>

#include "hub_fixture.h"

namespace arena::net::testing {
namespace {

// Takes ints so that literals such as 0xff and 'a' can stand in one list; each is cut to its low 8
// bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Reads what a bare connection got: the refusal and the close code.
struct RawResult {
    // Stays false while the link is up, so a test can also check that a peer was not closed.
    bool closed = false;
    uint32_t code = 0;
    std::string reason;
};
// Empties the link's event queue and sums up what was in it. The events are consumed, so a second
// call sees just what came later. The close code comes with the Disconnected event but the text
// comes in a Refused message before or after it, so both kinds are read; messages that don't
// decode are skipped.
RawResult Drain(ClientConnection& c) {
    RawResult r;
    TransportEvent ev;
    while (c.Poll(ev)) {
        if (ev.kind == TransportEvent::Kind::Disconnected) {
            r.closed = true;
            r.code = ev.code;
        } else if (ev.kind == TransportEvent::Kind::Received) {
            auto d = Decode(ev.data);
            if (d.message && std::holds_alternative<Refused>(*d.message))
                r.reason = std::get<Refused>(*d.message).reason;
        }
    }
    return r;
}

class BadPeers : public HubTest {
protected:
    // Grows with every line the strict server logs. Tests clear it just before the act they check,
    // so that older lines can't satisfy a search.
    std::vector<std::string> serverLog;
    void SetUp() override {
        ServerConfig config;
        config.log = [this](ServerLogLevel, const std::string& line) { serverLog.push_back(line); };
        // Low limits let a short loop break them: 50 calls fit in the burst of 100, while 200 sent
        // at once exceed even a full one.
        config.messagesPerSecond = 50;
        config.messageBurst = 100;
        hub.AddServer(config, "strict.test", 5055);
    }
    // The well-behaved player whose service must survive. It uses EXPECT because gtest's ASSERT
    // macros need a void function, and this one returns a reference.
    Participant& Steady() {
        Participant& a = Add("steady");
        a->ConnectToMaster("strict.test", 5055);
        EXPECT_TRUE(PumpUntil([&] { return a->IsConnectedAndReady(); }));
        a->CreateRoom("calm", {});
        EXPECT_TRUE(PumpUntil([&] { return a->InRoom(); }));
        return a;
    }
    void ExpectStillServed(Participant& a) {
        // Without this, calls recorded earlier, such as relayed spam, would break the count of
        // exactly one below.
        a.rec.rpcs.clear();
        a->SendRpc(999, "Alive", RpcTarget::All, 0, {});
        Pump(2);
        ASSERT_EQ(a.rec.rpcs.size(), 1u);
        EXPECT_TRUE(a->InRoom());
    }
};

TEST_F(BadPeers, MalformedMessagesCloseThatPeerOnly) {
    Participant& a = Steady();
    auto hello = Encode(Hello{kProtocolVersion, "arena", "x", "x"});
    auto rpc = Encode(Rpc{999, "RpcShowChat", RpcTarget::All, 0, {NetValue("hi")}});
    // Cutting the tail keeps the opcode intact, so decoding has to fail on the missing end and not
    // on the message kind.
    std::vector<uint8_t> truncated(rpc.begin(), rpc.end() - 3);
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> sends;
        RefuseCode code;
        // A part of the text expected in the last line the server logs for this case.
        const char* logged;
    };
    // Except for the case that speaks before Hello, each starts with a valid hello, so the close
    // is earned by the message after it and not by a missing introduction. The oversized one is a
    // single byte past the limit.
    std::vector<Case> cases = {
        {"truncated", {hello, truncated}, RefuseCode::MalformedMessage, "truncated"},
        {"huge length", {hello, Bytes({5, 0xff, 0xff, 'a'})}, RefuseCode::MalformedMessage, "over"},
        {"unknown opcode", {hello, Bytes({99})}, RefuseCode::MalformedMessage, "unknown opcode 99"},
        {"server message from a client",
         {hello, Encode(LeftRoom{})},
         RefuseCode::MalformedMessage,
         "unexpected message kind"},
        {"before Hello", {Encode(JoinLobby{})}, RefuseCode::NotAuthenticated, "before Hello"},
        {"second Hello", {hello, hello}, RefuseCode::MalformedMessage, "second Hello"},
        {"empty", {hello, {}}, RefuseCode::MalformedMessage, "empty"},
        {"oversized",
         {hello, std::vector<uint8_t>(kMaxMessageBytes + 1, 8)},
         RefuseCode::MalformedMessage,
         "bytes over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        serverLog.clear();
        // Every case needs its own link, since the one before it ended closed.
        auto raw = hub.ConnectRaw("strict.test", 5055);
        for (auto& bytes : c.sends)
            raw->Send(bytes, Channel::Reliable);
        // There is no Pump between sending and draining: the test counts on the refusal and the
        // close being ready to poll at once.
        RawResult r = Drain(*raw);
        EXPECT_TRUE(r.closed);
        EXPECT_EQ(r.code, static_cast<uint32_t>(c.code));
        EXPECT_FALSE(r.reason.empty());
        ASSERT_FALSE(serverLog.empty());
        EXPECT_NE(serverLog.back().find(c.logged), std::string::npos) << serverLog.back();
        ExpectStillServed(a);
    }
}

TEST_F(BadPeers, RandomBytesNeverHurtOthers) {
    Participant& a = Steady();
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        auto raw = hub.ConnectRaw("strict.test", 5055);
        // The valid Hello gets the random bytes past the check for unauthenticated peers and on to
        // the handling of other messages.
        raw->Send(Encode(Hello{kProtocolVersion, "arena", "r", "r"}), Channel::Reliable);
        // Lengths run from 0 to 39, so empty messages are tried too.
        std::vector<uint8_t> bytes(rng() % 40);
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rng());
        raw->Send(bytes, i % 2 ? Channel::Reliable : Channel::Unreliable);
        // The result is ignored on purpose: random bytes may happen to form an acceptable message,
        // so neither outcome is required.
        Drain(*raw);
    }
    ExpectStillServed(a);
    // An exact match also shows that no random message left an extra room behind.
    EXPECT_EQ(hub.Server("strict.test", 5055)->RoomNames(), (std::vector<std::string>{"calm"}));
}

TEST_F(BadPeers, AFloodIsCutOffByTheRateLimit) {
    Participant& a = Steady();
    Participant& flood = Add("flood");
    flood->ConnectToMaster("strict.test", 5055);
    ASSERT_TRUE(PumpUntil([&] { return flood->IsConnectedAndReady(); }));
    flood->JoinRoom("calm");
    ASSERT_TRUE(PumpUntil([&] { return flood->InRoom(); }));
    a.rec.rpcs.clear();
    // Within the burst everything passes; far beyond the sustained rate the peer goes.
    for (int i = 0; i < 50; ++i)
        flood->SendRpc(999, "Spam", RpcTarget::Others, 0, {NetValue(i)});
    Pump(1);
    EXPECT_EQ(a.rec.rpcs.size(), 50u);
    // These go out in one loop with no Pump, so the hub's clock gets no step in which the
    // allowance could recover.
    for (int i = 0; i < 200; ++i)
        flood->SendRpc(999, "Spam", RpcTarget::Others, 0, {NetValue(i)});
    Pump(3);
    EXPECT_EQ(flood.rec.cause, DisconnectCause::ClosedByServer);
    EXPECT_NE(flood->LastDisconnectReason().find("per second"), std::string::npos);
    // The flooder entered the room second, after its creator, hence actor number 2.
    EXPECT_TRUE(a.rec.Saw("PlayerLeft 2"));
    ExpectStillServed(a);
}

// A call by a method number the room has not given is refused and reaches nobody; the caller
// stays, and its calls by name still go through.
TEST_F(BadPeers, ACallByAnUnknownMethodNumberIsDropped) {
    Participant& a = Steady();
    auto raw = hub.ConnectRaw("strict.test", 5055);
    raw->Send(Encode(Hello{kProtocolVersion, "arena", "raw", "raw"}), Channel::Reliable);
    raw->Send(Encode(JoinRoom{"calm"}), Channel::Reliable);
    Pump(2);
    // Cleared after the join has settled, so what is counted below comes from the two calls alone.
    a.rec.rpcs.clear();
    serverLog.clear();
    // The empty name with number 200 makes this a call by number; the next one gives a name and
    // leaves the number at its default.
    raw->Send(Encode(Rpc{999, "", RpcTarget::All, 0, {}, 200}), Channel::Reliable);
    raw->Send(Encode(Rpc{999, "Named", RpcTarget::All, 0, {}}), Channel::Reliable);
    Pump(2);
    // One recorded call proves both halves: the numbered call was not relayed, and the named one
    // sent after it on the same link was.
    ASSERT_EQ(a.rec.rpcs.size(), 1u);
    EXPECT_EQ(a.rec.rpcs[0].method, "Named");
    // This is the first drain of the link, so it covers everything since the connection was made.
    EXPECT_FALSE(Drain(*raw).closed);
    bool logged = false;
    for (auto& line : serverLog)
        logged = logged || line.find("method number 200") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(BadPeers, SilentPeersAreClosedAfterTheHelloTimeout) {
    auto raw = hub.ConnectRaw("strict.test", 5055);
    // The peer never sends a byte, so passing time is the sole cause of the close. The code is the
    // same as for speaking before Hello.
    Pump(1, 11.0);
    RawResult r = Drain(*raw);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.code, static_cast<uint32_t>(RefuseCode::NotAuthenticated));
}

TEST_F(BadPeers, AnotherProtocolVersionIsRefusedByVersion) {
    auto raw = hub.ConnectRaw("strict.test", 5055);
    raw->Send(Bytes({1, 99, 0, 'z', 'z'}), Channel::Reliable);
    RawResult r = Drain(*raw);
    // The mismatch has its own code, distinct from MalformedMessage, and the reason must repeat
    // the 99 that was sent, so the number is read from the message.
    EXPECT_EQ(r.code, static_cast<uint32_t>(RefuseCode::ProtocolMismatch));
    EXPECT_NE(r.reason.find("version 99"), std::string::npos);
}

}  // namespace
}  // namespace arena::net::testing
