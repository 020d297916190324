// The wire codec: every message kind survives a round trip, and bad bytes are refused with a
// reason instead of being trusted.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/net/protocol.h"

namespace arena::net {
namespace {

// Supplies the messages that the round-trip test encodes, decodes and encodes again, and that the
// random-bytes test damages. The other tests build their own messages or raw bytes and pin down
// the layout, the bounds on both sides, the compact number forms and the choice of lane. Encoding
// either appends a whole message or refuses it, and decoding gives either a message or an error
// text; the tests hold both sides to that. A new message kind needs a sample here, or the count
// check in the round-trip test fails.
std::vector<Message> Samples() {
    Properties props{{"R", NetValue("room")}, {"n", NetValue(3)},
                     {"b", NetValue(true)},   {"y", NetValue(uint8_t{7})},
                     {"f", NetValue(1.5f)},   {"v", NetValue(glm::vec3(1, 2, 3))},
                     {"x", NetValue()}};
    NetArray args{NetValue(1), NetValue("s"), NetValue(std::vector<int32_t>{1, -2, 3}),
                  NetValue(NetArray{NetValue(2), NetValue(NetArray{NetValue(false)})})};
    RoomOptions options;
    options.maxPlayers = 10;
    options.publishUserId = true;
    options.lobbyKeys = {"R", "MM"};
    options.initialProperties = props;
    return {
        Hello{kProtocolVersion, "arena", "nick", "uid"},
        JoinLobby{},
        LeaveLobby{},
        CreateRoom{"", options},
        JoinRoom{"room-1"},
        JoinRandomRoom{props, 4},
        LeaveRoom{},
        SetRoomProperties{props},
        SetPlayerProperties{3, props},
        SetNickname{"new"},
        SetRoomOptions{uint8_t{8}, std::nullopt, false},
        SetMasterClient{2},
        Rpc{999, "RpcUpdateScores", RpcTarget::Actor, 4, args},
        Instantiate{100001, "Character", glm::vec3(1, 2, 3), {0.5f, 0.5f, 0.5f, 0.5f}, true, args},
        Destroy{100001},
        LoadLevel{"Arena01"},
        Serialize{123456, {{100001, {1, 2, 3}}, {998, {}}}},
        Ping{77},
        RejoinRoom{"room-1", 2, std::vector<uint8_t>(kReconnectTokenBytes, 9)},
        EnterRoom{"0123456789abcdef0123456789abcdef"},
        Welcome{"local", "user-1"},
        Refused{RefuseCode::InvalidAppId, "no"},
        JoinedLobby{},
        LeftLobby{},
        RoomList{
            {RoomListEntry{"room-1", 3, 10, true, props}, RoomListEntry{"b", 0, 0, false, {}}}},
        AppStats{5, 3, 2, 1},
        OperationFailed{Operation::JoinRoom, ErrorCode::RoomFull, "full"},
        JoinedRoom{"room-1",
                   "",
                   true,
                   1,
                   1,
                   10,
                   true,
                   false,
                   {"R"},
                   props,
                   {PlayerInfo{1, "a", "u", props}, PlayerInfo{2, "b", "v", {}, true}},
                   "Arena01",
                   20,
                   std::vector<uint8_t>(kReconnectTokenBytes, 7)},
        LeftRoom{},
        PlayerJoined{PlayerInfo{2, "b", "", {}}},
        PlayerLeft{2},
        MasterChanged{3},
        PlayerInactive{2},
        PlayerRejoined{2},
        RoomPropertiesChanged{1, props},
        PlayerPropertiesChanged{1, 2, props},
        NicknameChanged{2, "c"},
        RoomOptionsChanged{4, false, true},
        RpcEvent{2, 999, "RpcKillNotify", args},
        InstantiateEvent{0, 1, 100002, "Bot", glm::vec3(0), {1, 0, 0, 0}, {}},
        DestroyEvent{100002},
        LevelEvent{"Arena01"},
        SerializeEvent{2, 5, {{100001, {4, 5}}}},
        Pong{1, 2},
        MethodNames{3, {"RpcEffect", "RpcCharacterAttack"}},
        SerializeEvents{{SerializeEvent{2, 5, {{100001, {4, 5}}}}, SerializeEvent{3, 9, {}}}},
        RoomRoute{Operation::CreateRoom, "room-1", "10.0.0.2:5056", "0123abcd"},
    };
}

TEST(Protocol, EveryMessageKindRoundTrips) {
    auto samples = Samples();
    // The count is taken from the variant itself, so adding a kind to Message without a sample
    // stops the test here. One alternative has no sample, hence the + 1.
    ASSERT_EQ(samples.size() + 1, std::variant_size_v<Message>);  // one sample per kind
    for (const auto& m : samples) {
        SCOPED_TRACE(MessageName(m));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(Encode(m, bytes));
        EXPECT_EQ(bytes[0], OpcodeOf(m));
        auto decoded = Decode(bytes);
        ASSERT_TRUE(decoded.message) << decoded.error;
        // The index shows that the bytes came back as the same alternative; the contents are
        // compared below through their encoding, which needs no equality operator on the messages.
        EXPECT_EQ(decoded.message->index(), m.index());
        // Same bytes again: nothing lost or reordered.
        EXPECT_EQ(Encode(*decoded.message), bytes);
    }
}

TEST(Protocol, LittleEndianLayout) {
    auto bytes = Encode(DestroyEvent{0x01020304});
    // Opcode 82, then the id in four fixed bytes with the lowest first: 0x01020304 becomes 4, 3,
    // 2, 1. Remote calls write their view id in the compact form instead.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{82, 4, 3, 2, 1}));
}

TEST(Protocol, EncoderRefusesValuesBeyondBounds) {
    // Four arrays inside the argument list, one level over what is allowed in total by the nesting
    // test below; the samples stay at two.
    NetArray deep{NetValue(
        NetArray{NetValue(NetArray{NetValue(NetArray{NetValue(NetArray{NetValue(1)})})})})};
    // Each of the first four breaks a single bound by the least possible: one byte, one argument
    // or one level too many. The last holds 30 arrays of 1000 ints, 30,000 in all, and is caught
    // only by the limit on the whole message.
    std::vector<Message> bad = {
        SetNickname{std::string(kMaxNameBytes + 1, 'x')},
        Rpc{1, "m", RpcTarget::All, 0, NetArray(kMaxArgumentCount + 1, NetValue(1))},
        Rpc{1, "m", RpcTarget::All, 0, deep},
        Rpc{1, "m", RpcTarget::All, 0, {NetValue(std::string(kMaxTextBytes + 1, 'y'))}},
        // Within each bound but too big as a whole.
        Rpc{1, "m", RpcTarget::All, 0, NetArray(30, NetValue(std::vector<int32_t>(1000, 1)))},
    };
    for (const auto& m : bad) {
        // The buffer starts with a byte of its own, so the check tells a failed encode that leaves
        // earlier contents alone from one that clears the buffer or leaves half a message behind.
        std::vector<uint8_t> out{9};
        EXPECT_FALSE(Encode(m, out));
        EXPECT_EQ(out, std::vector<uint8_t>{9});  // nothing appended
    }
}

// Takes ints so that a case can mix opcodes, lengths and characters without a narrowing error in
// the braces.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

TEST(Protocol, DecoderRefusesMalformedInput) {
    auto rpc = Encode(Rpc{999, "RpcShowChat", RpcTarget::All, 0, {NetValue("hello")}});
    auto truncated = rpc;
    // Cuts the last two characters of "hello" while the length in front still says 5.
    truncated.resize(rpc.size() - 2);
    auto trailing = rpc;
    trailing.push_back(0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Most cases damage one field and keep the bytes before it valid, so the decoder gets as far
    // as that field. Counts and lengths are two bytes, low byte first: 0xe8, 0x03 claims 1000
    // elements with nothing behind it and must be refused by the count. Compact numbers carry
    // seven bits a byte: 0x81, 0x02 is 1 + 2 * 128 = 257, past the method table, and 0x81, 0x00 is
    // a 1 spread over two bytes. Refusing such longer forms leaves one encoding for each value.
    std::vector<Case> cases = {
        {"empty", {}, "empty"},
        {"unknown opcode", Bytes({200}), "unknown opcode"},
        {"truncated", truncated, "truncated"},
        {"trailing", trailing, "trailing"},
        {"huge string length", Bytes({10, 0xff, 0xff, 'a'}), "over"},
        {"string beyond end", Bytes({10, 5, 0, 'a'}), "truncated"},
        {"bad bool", Bytes({79, 4, 2, 1}), "bool byte 2"},
        {"huge property count", Bytes({8, 0xff, 0xff}), "over"},
        {"unknown value type", Bytes({8, 1, 0, 1, 0, 'k', 42}), "unknown value type"},
        {"bad target", Bytes({13, 1, 0, 1, 0, 'm', 9, 0}), "unknown remote-call target"},
        {"array count beyond end", Bytes({13, 1, 0, 1, 0, 'm', 0, 1, 8, 0xe8, 0x03}), "beyond"},
        {"method number past the table", Bytes({13, 1, 0x81, 0x02, 0, 0}), "over the table"},
        {"number longer than it needs", Bytes({13, 0x81, 0x00, 0, 1, 0, 'm', 0, 0}),
         "longer than its value needs"},
        {"number over 32 bits", Bytes({13, 0xff, 0xff, 0xff, 0xff, 0x1f}), "over 32 bits"},
        {"int in a longer form", Bytes({13, 1, 0, 1, 0, 'm', 0, 1, 11, 5, 0}),
         "longer than its value needs"},
        {"method numbers from 0", Bytes({86, 0, 0, 0, 0}), "start at 1"},
        {"method numbers past the table", Bytes({86, 1, 1, 1, 0, 1, 0, 'a'}), "over the table"},
        {"oversized", std::vector<uint8_t>(kMaxMessageBytes + 1, 2), "over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = Decode(c.bytes);
        EXPECT_FALSE(result.message);
        // Only a part of the text is matched, enough to show that the intended check refused the
        // bytes and not an earlier one.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

TEST(Protocol, NestingDeeperThanTheBoundIsRefused) {
    // Object array inside object array inside object array inside object array.
    std::vector<uint8_t> bytes = Bytes({13, 1, 0, 1, 0, 'm', 0, 1});
    // Each round opens an array with one element: the type, then the count 1 in two bytes. The
    // fourth one goes over the bound.
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(ValueType::Array));
        bytes.push_back(1);
        bytes.push_back(0);
    }
    // A byte for the innermost element, so that the message is refused for its depth and not for
    // ending early.
    bytes.push_back(0);
    auto result = Decode(bytes);
    EXPECT_FALSE(result.message);
    EXPECT_NE(result.error.find("nested"), std::string::npos) << result.error;
}

// The compact forms at their edges: numbers (view ids, actors) and ints take the fewest bytes
// that hold them and come back the same.
TEST(Protocol, CompactFormsRoundTripAtTheirBounds) {
    struct Case {
        int32_t number;
        // Seven bits fit in a byte, so 127 takes one and 128 two, 16383 two and 16384 three. A
        // negative number is written as its unsigned 32-bit value and takes all five.
        size_t numberBytes;
        // Signed payloads of one, two or four bytes behind the tag: -128 still fits in one, while
        // 128 and -129 need two, and 32768 and -32769 need four.
        size_t intBytes;  // tag and payload of the same value as an argument
    };
    std::vector<Case> cases = {
        {0, 1, 2},       {127, 1, 2},       {128, 2, 3},       {-128, 5, 2},
        {-129, 5, 3},    {16383, 2, 3},     {16384, 3, 3},     {32767, 3, 3},
        {32768, 3, 5},   {-32768, 5, 3},    {-32769, 5, 5},    {2097151, 3, 5},
        {2097152, 4, 5}, {INT32_MAX, 5, 5}, {INT32_MIN, 5, 5}, {100001, 3, 5},
    };
    // The smallest call: its view id 0 takes one byte, and with target All no actor number is
    // written.
    const size_t base = Encode(Rpc{0, "m", RpcTarget::All, 0, {}}).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The same value goes in three places, so one message covers both compact forms. For
        // 100001 that is base - 1 for the dropped one-byte id, twice 3 for view id and actor, and
        // 5 for the argument.
        Rpc m{c.number, "m", RpcTarget::Actor, c.number, {NetValue(c.number)}};
        auto bytes = Encode(m);
        // View id and target actor (num each), the argument (tag and payload).
        EXPECT_EQ(bytes.size(), base - 1 + 2 * c.numberBytes + c.intBytes);
        auto decoded = Decode(bytes);
        ASSERT_TRUE(decoded.message) << decoded.error;
        auto& back = std::get<Rpc>(*decoded.message);
        EXPECT_EQ(back.viewId, c.number);
        EXPECT_EQ(back.targetActor, c.number);
        EXPECT_EQ(*back.args[0].Get<int32_t>(), c.number);
    }
    // Bools are their tag alone; a call by number leaves its name out.
    EXPECT_EQ(Encode(Rpc{1, "m", RpcTarget::All, 0, {NetValue(true), NetValue(false)}}).size(),
              base + 2);
    auto numbered = Encode(RpcEvent{2, 999, "", {}, 7});
    // Opcode 80, sender 2, view id 999 as 0xe7, 0x07 (103 + 7 * 128), method number 7 and no
    // arguments. With a method number there is no name and no length for one.
    EXPECT_EQ(numbered, Bytes({80, 2, 0xe7, 0x07, 7, 0}));
    auto back = Decode(numbered);
    ASSERT_TRUE(back.message) << back.error;
    EXPECT_EQ(std::get<RpcEvent>(*back.message).methodIndex, 7);
}

// The version follows the opcode as 99, 0. The bytes behind it do not form a valid hello: 1, 2
// would be a string length of 513 with one byte left. The decoder must still hand out the version,
// so that a client with another layout can be told why it is turned away.
TEST(Protocol, HelloOfAnotherVersionDecodesForRefusal) {
    auto result = Decode(Bytes({1, 99, 0, 1, 2, 3}));
    ASSERT_TRUE(result.message);
    EXPECT_EQ(std::get<Hello>(*result.message).version, 99);
}

TEST(Protocol, ObjectTrafficTravelsOnItsObjectsLane) {
    // An id from the range of actor 3; dividing by kViewIdsPerActor gives the 3 used for the
    // player messages below.
    const int32_t id = 3 * kViewIdsPerActor + 7;
    // Every message about one dynamic object, either way, shares one object lane.
    std::vector<Message> same = {
        Rpc{id, "Hit", RpcTarget::All, 0, {}},
        Instantiate{id, "Cube", glm::vec3(0), {1, 0, 0, 0}, false, {}},
        Destroy{id},
        RpcEvent{2, id, "Hit", {}},
        InstantiateEvent{3, 3, id, "Cube", glm::vec3(0), {1, 0, 0, 0}, {}},
        DestroyEvent{id},
    };
    // The lane is worked out from the encoded bytes, so it has to find the view id both in the
    // compact form of the remote calls and in the four fixed bytes of the destroy event. Messages
    // for one object on different lanes could overtake each other, such as a call arriving before
    // its object exists.
    uint8_t lane = ReliableLane(Encode(same[0]));
    EXPECT_GE(lane, 1);
    EXPECT_LE(lane, kObjectLanes);
    // Lane 0 is the room lane, so the object lanes run from 1 to kObjectLanes inclusive.
    for (auto& m : same)
        EXPECT_EQ(ReliableLane(Encode(m)), lane) << MessageName(m);
    // Room and lobby traffic, scene views (the managers) and junk go on the room lane.
    std::vector<Message> room = {
        JoinRoom{"a"},
        SetRoomProperties{{{"k", NetValue(1)}}},
        LevelEvent{"Arena"},
        PlayerLeft{id / kViewIdsPerActor},
        Rpc{999, "RpcUpdateScores", RpcTarget::All, 0, {}},
        RpcEvent{id / kViewIdsPerActor, 998, "RpcSpawn", {}},
    };
    // Includes a call from actor 3 on view 998: the lane follows the view the call is for, not the
    // player who sent it.
    for (auto& m : room)
        EXPECT_EQ(ReliableLane(Encode(m)), 0) << MessageName(m);
    EXPECT_EQ(ReliableLane(std::vector<uint8_t>{13, 1, 2}), 0);  // too short for a view id
    EXPECT_EQ(ReliableLane(std::vector<uint8_t>{}), 0);
    // One player's objects, created one after another, spread over the lanes.
    std::set<uint8_t> lanes;
    for (int32_t n = 1; n <= 16; ++n)
        lanes.insert(ReliableLane(Encode(Destroy{2 * kViewIdsPerActor + n})));
    // Sixteen ids in a row must reach at least half of the lanes; a mapping that goes by the owner
    // alone would put them all on one.
    EXPECT_GE(lanes.size(), kObjectLanes / 2u);
}

TEST(Protocol, RandomBytesNeverCrashTheDecoder) {
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 rng(42);
    auto samples = Samples();
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> bytes;
        // Even rounds decode pure noise of 0 to 63 bytes, the empty input included. Odd rounds
        // start from a valid message, which gets past the opcode and into the field checks far
        // more often.
        if (i % 2 == 0) {
            bytes.resize(rng() % 64);
            for (auto& b : bytes)
                b = static_cast<uint8_t>(rng());
        } else {
            // A valid message with a few bytes flipped.
            bytes = Encode(samples[rng() % samples.size()]);
            // Flips one bit at a time. An encoded message has at least its opcode byte, so the
            // remainder is never taken by zero.
            for (int k = 0; k < 3; ++k)
                bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        }
        auto result = Decode(bytes);
        if (result.message) {
            std::vector<uint8_t> again;
            // Whatever the decoder accepts must also lie within the encoder's bounds; a limit kept
            // on one side only shows up here.
            EXPECT_TRUE(Encode(*result.message, again));
        } else {
            // A refusal comes with a reason, for random input as well.
            EXPECT_FALSE(result.error.empty());
        }
    }
}

}  // namespace
}  // namespace arena::net
