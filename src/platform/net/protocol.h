// The room service's wire format: every message between a client and `arena-server`, and the
// one codec that turns them into bytes and back. Little-endian, versioned by kProtocolVersion,
// every length and count bounded before use; docs/protocol.md describes the layout.
#pragma once

// Gameplay reaches the room service through the engine layer (network_client.h, room_service.h).
#ifdef ARENA_GAMEPLAY_BAND
#error "gameplay code must not include the wire codec; use platform/net/room_service.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/net/net_value.h"
#include "platform/net/room_types.h"

namespace arena::net {

inline constexpr uint16_t kProtocolVersion = 5;

// Bounds checked by the decoder (and asserted by the encoder's callers).
inline constexpr size_t kMaxMessageBytes = 32 * 1024;
inline constexpr size_t kMaxNameBytes = 64;       // app id, nicknames, user ids, room names, keys
inline constexpr size_t kMaxMethodBytes = 64;     // remote-call method names
inline constexpr size_t kMaxTemplateBytes = 128;  // template and scene names
inline constexpr size_t kMaxTextBytes = 1024;     // string values, reasons
inline constexpr size_t kMaxArrayCount = 1024;    // elements of one array value
inline constexpr size_t kMaxArrayDepth = 3;       // object arrays inside object arrays
inline constexpr size_t kMaxPropertyCount = 64;   // keys of one property table
inline constexpr size_t kMaxArgumentCount = 32;   // arguments of one remote call
inline constexpr size_t kMaxRoomListCount = 512;
inline constexpr size_t kMaxPlayersPerRoom = 255;
inline constexpr size_t kMaxLobbyKeys = 32;
inline constexpr size_t kMaxSerializeEntries = 128;
inline constexpr size_t kMaxSerializeBytes = 64;  // one object's state update
// Method names a room numbers (MethodNames); calls of further names carry the name.
inline constexpr size_t kMaxRoomMethods = 256;
inline constexpr size_t kMaxSerializeSenders = 64;  // senders in one SerializeEvents
// The secret a room gives each player on entry, with which a dropped player takes its place back.
inline constexpr size_t kReconnectTokenBytes = 16;

// Channels: reliable ordered for everything but object state, which goes unreliable and sequenced.
enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

// Reliable traffic travels on several ordered lanes, so that a lost message holds back only its
// own lane: lane 0 carries room and lobby traffic and the calls of scene views (the managers);
// a dynamic object's creation, calls and destruction go on one of kObjectLanes lanes picked by
// its view id, so each object's own messages keep their order.
inline constexpr uint8_t kObjectLanes = 8;
// The lane of an encoded reliable message: 0, or 1 to kObjectLanes for object traffic.
uint8_t ReliableLane(std::span<const uint8_t> message);

// Why a peer was refused or closed; also carried as the transport's disconnect code.
enum class RefuseCode : uint8_t {
    None = 0,
    InvalidAppId = 1,
    ProtocolMismatch = 2,
    ServerFull = 3,
    MalformedMessage = 4,
    RateLimited = 5,
    NotAuthenticated = 6,
    Kicked = 7,
};
const char* RefuseCodeName(RefuseCode code);

// Operation failures reported to the client (room creation and joins).
enum class ErrorCode : int16_t {
    Ok = 0,
    RoomNameTaken = 1,
    RoomFull = 2,
    RoomClosed = 3,
    RoomNotFound = 4,
    NoMatchFound = 5,
    InvalidOperation = 6,
    LimitExceeded = 7,  // a bound the server keeps (docs/protocol.md), the message says which
    RejoinRefused = 8,  // no place kept for that player under that token (any more)
};
enum class Operation : uint8_t {
    CreateRoom = 1,
    JoinRoom = 2,
    JoinRandomRoom = 3,
    Other = 4,
    RejoinRoom = 5,
};

struct PlayerInfo {
    int32_t actor = 0;
    std::string nickname;
    std::string userId;  // empty unless the room publishes user ids
    Properties properties;
    bool inactive = false;  // dropped; its place is kept for the room's reconnect grace
};

struct RoomListEntry {
    std::string name;
    uint8_t playerCount = 0;
    uint8_t maxPlayers = 0;
    bool isOpen = true;
    Properties lobbyProperties;
};

struct SerializeEntry {
    int32_t viewId = 0;
    std::vector<uint8_t> state;
};

// ---- client to server ----
struct Hello {
    uint16_t version = kProtocolVersion;
    std::string appId, nickname, userId;
};
struct JoinLobby {};
struct LeaveLobby {};
struct CreateRoom {
    std::string name;  // empty: the server picks a unique one
    RoomOptions options;
};
struct JoinRoom {
    std::string name;
};
struct JoinRandomRoom {
    Properties expected;
    uint8_t maxPlayers = 0;  // 0: any size
};
struct LeaveRoom {};
struct SetRoomProperties {
    Properties properties;
};
struct SetPlayerProperties {
    int32_t actor = 0;
    Properties properties;
};
struct SetNickname {
    std::string nickname;
};
struct SetRoomOptions {
    std::optional<uint8_t> maxPlayers;
    std::optional<bool> isOpen, isVisible;
};
struct SetMasterClient {
    int32_t actor = 0;
};
struct Rpc {
    int32_t viewId = 0;
    std::string method;
    RpcTarget target = RpcTarget::All;
    int32_t targetActor = 0;
    NetArray args;
    uint16_t methodIndex = 0;  // 1 up: the method's number in the room's table (name left out)
};
struct Instantiate {
    int32_t viewId = 0;
    std::string templateName;
    glm::vec3 position{0};
    std::array<float, 4> rotation{1, 0, 0, 0};  // w, x, y, z
    bool roomOwned = false;
    NetArray data;
};
struct Destroy {
    int32_t viewId = 0;
};
struct LoadLevel {
    std::string scene;
};
struct Serialize {
    uint32_t timeMs = 0;
    std::vector<SerializeEntry> entries;
};
struct Ping {
    uint32_t clientTimeMs = 0;
};
// A dropped player back on a new connection: the room, its actor there and the token the room
// gave it (JoinedRoom.reconnectToken).
struct RejoinRoom {
    std::string roomName;
    int32_t actor = 0;
    std::vector<uint8_t> token;
};
// To a room process: the ticket the master gave with a RoomRoute, which stands for the create
// or join the master routed there.
struct EnterRoom {
    std::string ticket;
};

// ---- server to client ----
struct Welcome {
    std::string region;
    std::string userId;  // the client's, or one the server made up when it sent none
};
struct Refused {
    RefuseCode code = RefuseCode::None;
    std::string reason;
};
struct JoinedLobby {};
struct LeftLobby {};
struct RoomList {
    std::vector<RoomListEntry> rooms;
};
struct AppStats {
    int32_t players = 0, playersInRooms = 0, playersOnMaster = 0, rooms = 0;
};
struct OperationFailed {
    Operation operation = Operation::Other;
    ErrorCode code = ErrorCode::InvalidOperation;
    std::string message;
};
struct JoinedRoom {
    std::string roomName;
    std::string address;  // where the room lives; empty: on this connection
    bool created = false;
    int32_t localActor = 0, masterActor = 0;
    uint8_t maxPlayers = 0;
    bool isOpen = true, isVisible = true;
    std::vector<std::string> lobbyKeys;
    Properties properties;
    std::vector<PlayerInfo> players;
    std::string level;  // the master's last level load; empty: none yet
    // Seconds a dropped player's place is kept (0: not at all), and the secret that takes it
    // back (RejoinRoom); sent to this player only, new on every entry.
    uint16_t reconnectGrace = 0;
    std::vector<uint8_t> reconnectToken;
};
struct LeftRoom {};
struct PlayerJoined {
    PlayerInfo player;
};
struct PlayerLeft {
    int32_t actor = 0;
};
struct MasterChanged {
    int32_t actor = 0;
};
// A player's connection dropped: its place, objects and properties are kept for the room's
// reconnect grace. Then PlayerRejoined, or PlayerLeft as for any leaver.
struct PlayerInactive {
    int32_t actor = 0;
};
struct PlayerRejoined {
    int32_t actor = 0;
};
struct RoomPropertiesChanged {
    int32_t sender = 0;
    Properties properties;
};
struct PlayerPropertiesChanged {
    int32_t sender = 0, actor = 0;
    Properties properties;
};
struct NicknameChanged {
    int32_t actor = 0;
    std::string nickname;
};
struct RoomOptionsChanged {
    uint8_t maxPlayers = 0;
    bool isOpen = true, isVisible = true;
};
struct RpcEvent {
    int32_t sender = 0, viewId = 0;
    std::string method;  // the room client fills it in from the table for a number
    NetArray args;
    uint16_t methodIndex = 0;  // 1 up: the method's number in the room's table (name left out)
};
// Numbers the room gives method names, from `first` on, in order: told to everyone in the room
// before the first call that uses one, and to a joiner (all of them) after JoinedRoom.
struct MethodNames {
    uint16_t first = 1;
    std::vector<std::string> names;
};
struct InstantiateEvent {
    int32_t owner = 0;  // 0: owned by the room
    int32_t creator = 0;
    int32_t viewId = 0;
    std::string templateName;
    glm::vec3 position{0};
    std::array<float, 4> rotation{1, 0, 0, 0};
    NetArray data;
};
struct DestroyEvent {
    int32_t viewId = 0;
};
struct LevelEvent {
    std::string scene;
};
struct SerializeEvent {
    int32_t sender = 0;
    uint32_t timeMs = 0;
    std::vector<SerializeEntry> entries;
};
// The state updates of several senders in one message: what a server pass relays to one
// member (its own left out), split so that each message fits one datagram.
struct SerializeEvents {
    std::vector<SerializeEvent> events;
};
struct Pong {
    uint32_t clientTimeMs = 0, serverTimeMs = 0;
};
// The master's answer to a create or join when the room lives in a room process: connect to
// `address` ("host:port") and present the ticket there with EnterRoom.
struct RoomRoute {
    Operation operation = Operation::JoinRoom;
    std::string roomName;
    std::string address;
    std::string ticket;
};

// Every message kind with its opcode, listed once. Opcodes below 64 go client to server.
#define ARENA_NET_MESSAGES(X)      \
    X(Hello, 1)                    \
    X(JoinLobby, 2)                \
    X(LeaveLobby, 3)               \
    X(CreateRoom, 4)               \
    X(JoinRoom, 5)                 \
    X(JoinRandomRoom, 6)           \
    X(LeaveRoom, 7)                \
    X(SetRoomProperties, 8)        \
    X(SetPlayerProperties, 9)      \
    X(SetNickname, 10)             \
    X(SetRoomOptions, 11)          \
    X(SetMasterClient, 12)         \
    X(Rpc, 13)                     \
    X(Instantiate, 14)             \
    X(Destroy, 15)                 \
    X(LoadLevel, 16)               \
    X(Serialize, 17)               \
    X(Ping, 18)                    \
    X(RejoinRoom, 20)              \
    X(EnterRoom, 32)               \
    X(Welcome, 64)                 \
    X(Refused, 65)                 \
    X(JoinedLobby, 66)             \
    X(LeftLobby, 67)               \
    X(RoomList, 68)                \
    X(AppStats, 69)                \
    X(OperationFailed, 70)         \
    X(JoinedRoom, 71)              \
    X(LeftRoom, 72)                \
    X(PlayerJoined, 73)            \
    X(PlayerLeft, 74)              \
    X(MasterChanged, 75)           \
    X(RoomPropertiesChanged, 76)   \
    X(PlayerPropertiesChanged, 77) \
    X(NicknameChanged, 78)         \
    X(RoomOptionsChanged, 79)      \
    X(RpcEvent, 80)                \
    X(InstantiateEvent, 81)        \
    X(DestroyEvent, 82)            \
    X(LevelEvent, 83)              \
    X(SerializeEvent, 84)          \
    X(Pong, 85)                    \
    X(RoomRoute, 96)               \
    X(MethodNames, 86)             \
    X(SerializeEvents, 87)         \
    X(PlayerInactive, 88)          \
    X(PlayerRejoined, 89)

#define ARENA_NET_MESSAGE_TYPE(name, code) name,
using Message = std::variant<ARENA_NET_MESSAGES(ARENA_NET_MESSAGE_TYPE) std::monostate>;
#undef ARENA_NET_MESSAGE_TYPE

inline constexpr uint8_t kFirstServerOpcode = 64;

// Opcode of the message's kind, and its name for logs.
uint8_t OpcodeOf(const Message& message);
const char* MessageName(const Message& message);
const char* OpcodeName(uint8_t opcode);

// Appends the message's bytes to out. Values beyond the bounds above are a programming error of
// the sender and are rejected here too (false, nothing appended), so no peer ever receives them.
bool Encode(const Message& message, std::vector<uint8_t>& out);
std::vector<uint8_t> Encode(const Message& message);

// Bytes a property table takes on the wire; 0 when it breaks a codec bound.
size_t EncodedSize(const Properties& properties);

struct DecodeResult {
    std::optional<Message> message;
    std::string error;  // why decoding failed, for the log
};
// Decodes exactly one message that fills the whole buffer.
DecodeResult Decode(std::span<const uint8_t> bytes);

}  // namespace arena::net
