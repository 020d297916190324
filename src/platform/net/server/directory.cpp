/*
 * Defines how rooms, processes and tickets are laid out in Redis and converts them in both
 * directions. Room processes write through HeartbeatCommands and AddRoomCommands, and the master
 * takes places with kEntryScript and reads back through ReadDirectory, ReadProcess and ReadRoom.
 * The readers fetch an index first and then its records in one pipeline, check each field, and
 * drop index members whose record has expired. Field names and their order are shared between the
 * script, the writers, the read commands and the parsers, so they have to change together.
 */
#include "platform/net/server/directory.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdlib>

namespace arena::net {

namespace {

// Gives two lowercase hex digits per byte, high half first: 0xA7 becomes "a7". The loop is there
// because getrandom may return fewer bytes than asked for.
std::string RandomHex(size_t bytes) {
    std::vector<uint8_t> raw(bytes);
    size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(raw.data() + got, bytes - got, 0);
        if (n <= 0) std::abort();  // the kernel's generator does not fail once it is up
        got += static_cast<size_t>(n);
    }
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : raw) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

// Accepts an integer reply or a decimal string, since hash fields come back as text. The whole
// text must be a number, so "12x" fails. `out` may already be written when the range check fails,
// so callers must not use it after false.
bool ParseInteger(const RedisReply& reply, int64_t min, int64_t max, int64_t& out) {
    if (reply.type == RedisReply::Type::Integer) {
        out = reply.integer;
    } else if (reply.IsString() && !reply.text.empty() && reply.text.size() < 20) {
        char* end = nullptr;
        long long v = std::strtoll(reply.text.c_str(), &end, 10);
        if (*end != '\0') return false;
        out = v;
    } else {
        return false;
    }
    return out >= min && out <= max;
}

std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// KEYS are the room, the process and the ticket; ARGV are the ticket's value and lifetime and, for
// a create, the process id, capacity and hold time. Refusals return before anything is written. A
// create claims the name without an `entry` field, which is why a join answers -2 until the room
// process has reported the room. With capacity 4 and 3 players, a join raises the count to 4 and
// the next one gets -1. The counts raised here last until a heartbeat writes the process's own.
const char* const kEntryScript =
    "if redis.call('exists', KEYS[2]) == 0 then return {-3} end\n"
    "if ARGV[3] then\n"
    "  if redis.call('exists', KEYS[1]) == 1 then return {-4} end\n"
    "  redis.call('hset', KEYS[1], 'process', ARGV[3], 'players', '1', 'capacity', ARGV[4])\n"
    "  redis.call('pexpire', KEYS[1], ARGV[5])\n"
    "else\n"
    "  if redis.call('hexists', KEYS[1], 'entry') == 0 then return {-2} end\n"
    "  local taken = tonumber(redis.call('hget', KEYS[1], 'players') or '0') or 0\n"
    "  local capacity = tonumber(redis.call('hget', KEYS[1], 'capacity') or '0') or 0\n"
    "  if taken >= capacity then return {-1} end\n"
    "  redis.call('hincrby', KEYS[1], 'players', 1)\n"
    "end\n"
    "redis.call('set', KEYS[3], ARGV[1], 'PX', ARGV[2])\n"
    "redis.call('hincrby', KEYS[2], 'players', 1)\n"
    "return {1, redis.call('hget', KEYS[2], 'address') or ''}\n";

std::string NewTicket() {
    return RandomHex(16);
}

// Must agree with NewTicket: 16 random bytes make 32 lowercase hex digits.
bool IsTicket(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string NewProcessId() {
    return RandomHex(8);
}

// An entry is kept as the RoomList message that lists only it, so the codec's bounds hold when
// it is read back.
std::string EncodeEntry(const RoomListEntry& entry) {
    std::vector<uint8_t> bytes;
    // An empty string stands for an entry that the codec refused.
    if (!Encode(RoomList{{entry}}, bytes)) return {};
    return Bytes(bytes);
}

std::optional<RoomListEntry> DecodeEntry(const std::string& bytes) {
    auto decoded = Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!decoded.message) return std::nullopt;
    auto* list = std::get_if<RoomList>(&*decoded.message);
    // A list with any other number of rooms is not something EncodeEntry writes, so it is refused.
    if (!list || list->rooms.size() != 1) return std::nullopt;
    return std::move(list->rooms.front());
}

// A ticket's value: the user id's length (one byte), the user id, then the request as its
// message bytes.
std::string EncodeTicket(const std::string& userId, const Message& request) {
    std::vector<uint8_t> bytes;
    // The length is stored in a single byte, so kMaxNameBytes must not exceed 255. An empty result
    // means failure, which Admit checks for.
    if (userId.size() > kMaxNameBytes || !Encode(request, bytes)) return {};
    std::string value(1, static_cast<char>(userId.size()));
    value += userId;
    value += Bytes(bytes);
    return value;
}

// Undoes EncodeTicket and checks that the ticket belongs to userId. For "ana" the value starts
// with byte 3, then the three letters, and the request begins at offset 4. Requests other than a
// create or a join are refused, as those two are what the master puts into tickets.
std::optional<Message> DecodeTicket(const std::string& value, const std::string& userId) {
    if (value.empty()) return std::nullopt;
    // Through uint8_t, because a plain char may be signed and lengths above 127 would turn
    // negative.
    size_t idBytes = static_cast<uint8_t>(value[0]);
    if (idBytes > kMaxNameBytes || value.size() < 1 + idBytes) return std::nullopt;
    if (value.compare(1, idBytes, userId) != 0 || userId.size() != idBytes) return std::nullopt;
    auto decoded = Decode(std::span(reinterpret_cast<const uint8_t*>(value.data()) + 1 + idBytes,
                                    value.size() - 1 - idBytes));
    if (!decoded.message) return std::nullopt;
    if (!std::holds_alternative<CreateRoom>(*decoded.message) &&
        !std::holds_alternative<JoinRoom>(*decoded.message))
        return std::nullopt;
    return std::move(decoded.message);
}

// Appends the three commands that publish one room: its record, its expiry and its place in the
// index. The expiry has to be renewed each time because HSET does not touch it. The score is the
// creation time, so adding a room again leaves its position unchanged.
void AddRoomCommands(std::vector<RedisCommand>& commands, const DirectoryKeys& keys,
                     const std::string& processId, const RoomSummary& r, int64_t created,
                     int64_t ttlMs) {
    const std::string key = keys.Room(r.entry.name);
    commands.push_back({"HSET", key, "process", processId, "entry", EncodeEntry(r.entry), "visible",
                        r.isVisible ? "1" : "0", "players", std::to_string(r.entry.playerCount),
                        "capacity", std::to_string(r.capacity), "created",
                        std::to_string(created)});
    commands.push_back({"PEXPIRE", key, std::to_string(ttlMs)});
    commands.push_back({"ZADD", keys.Rooms(), std::to_string(created), r.entry.name});
}

// `rooms` and `created` run in parallel: created[i] is the stamp of rooms[i], so `created` must be
// at least as long. Deletions come last, so a name must not be in both `rooms` and `gone`. The
// complete state is sent on each call, which is how a Redis that lost its data is filled again.
std::vector<RedisCommand> HeartbeatCommands(const DirectoryKeys& keys, const ProcessRecord& self,
                                            const std::vector<RoomSummary>& rooms,
                                            const std::vector<std::string>& gone,
                                            const std::vector<int64_t>& created, int64_t ttlMs) {
    const std::string ttl = std::to_string(ttlMs);
    std::vector<RedisCommand> commands;
    commands.push_back({"HSET", keys.Process(self.id), "address", self.address, "players",
                        std::to_string(self.players), "rooms", std::to_string(self.rooms)});
    commands.push_back({"PEXPIRE", keys.Process(self.id), ttl});
    // Set members have no expiry of their own; ReadProcesses removes the ids whose record has run
    // out, and this puts a live one back.
    commands.push_back({"SADD", keys.Processes(), self.id});
    for (size_t i = 0; i < rooms.size(); ++i)
        AddRoomCommands(commands, keys, self.id, rooms[i], created[i], ttlMs);
    for (const std::string& name : gone) {
        commands.push_back({"DEL", keys.Room(name)});
        commands.push_back({"ZREM", keys.Rooms(), name});
    }
    return commands;
}

namespace {

RedisCommand ProcessRead(const DirectoryKeys& keys, const std::string& id) {
    return {"HMGET", keys.Process(id), "address", "players", "rooms"};
}
// ParseRoom takes the values by position, so this field order is part of its contract.
RedisCommand RoomRead(const DirectoryKeys& keys, const std::string& name) {
    return {"HMGET",   keys.Room(name), "process",  "entry",
            "visible", "players",       "capacity", "created"};
}

// Missing means the key is gone and its index member may be removed. Unusable means something is
// there but cannot be used; it is skipped and its index member is kept.
enum class Parsed { Ok, Missing, Unusable };

Parsed ParseProcess(const RedisReply& r, const std::string& id, ProcessRecord& p) {
    if (r.type != RedisReply::Type::Array || r.elements.size() != 3) return Parsed::Unusable;
    // HMGET on a key that does not exist answers with nils rather than an error, so a nil first
    // field is read as an expired record.
    if (r.elements[0].IsNil()) return Parsed::Missing;
    p.id = id;
    p.address = r.elements[0].text;
    if (p.address.empty() || p.address.size() > kMaxTemplateBytes ||
        !ParseInteger(r.elements[1], 0, 1 << 30, p.players) ||
        !ParseInteger(r.elements[2], 0, 1 << 30, p.rooms))
        return Parsed::Unusable;
    return Parsed::Ok;
}

// Fills `room` from the six fields of RoomRead. The entry's own name must equal the one asked for,
// so a record under the wrong key is not used. `room` may be partly filled when the result is not
// Ok.
Parsed ParseRoom(const RedisReply& r, const std::string& name, RoomRecord& room) {
    if (r.type != RedisReply::Type::Array || r.elements.size() != 6) return Parsed::Unusable;
    if (r.elements[0].IsNil()) return Parsed::Missing;
    room.process = r.elements[0].text;
    auto entry = r.elements[1].IsString() ? DecodeEntry(r.elements[1].text) : std::nullopt;
    int64_t players = 0;
    // Without an entry the room is reserved by the master and not made yet.
    if (!entry || entry->name != name || room.process.size() > kMaxNameBytes ||
        !ParseInteger(r.elements[3], 0, 1 << 30, players) ||
        !ParseInteger(r.elements[4], 1, static_cast<int64_t>(kMaxPlayersPerRoom), room.capacity) ||
        !ParseInteger(r.elements[5], 0, INT64_MAX / 2, room.created))
        return Parsed::Unusable;
    room.entry = std::move(*entry);
    // The separate players field replaces the count inside the entry, because the entry script
    // raises just that field between heartbeats. It is capped at 255 to fit the byte: 300 would
    // otherwise wrap to 44.
    room.entry.playerCount = static_cast<uint8_t>(std::min<int64_t>(players, 255));
    room.isVisible = r.elements[2].text != "0";
    return Parsed::Ok;
}

// The members of an index (a set or a sorted set), bounded like any name.
std::vector<std::string> Names(const RedisReply& reply) {
    std::vector<std::string> names;
    for (auto& m : reply.elements)
        if (m.IsString() && !m.text.empty() && m.text.size() <= kMaxNameBytes)
            names.push_back(m.text);
    return names;
}

}  // namespace

// Returns false when Redis gave no usable answer, as opposed to true with an empty `out` when no
// process is up.
bool ReadProcesses(RedisLink& redis, double now, const DirectoryKeys& keys,
                   std::vector<ProcessRecord>& out) {
    out.clear();
    RedisReply members;
    if (!redis.Run(now, {"SMEMBERS", keys.Processes()}, members) ||
        members.type != RedisReply::Type::Array)
        return false;
    std::vector<std::string> ids = Names(members);
    std::vector<RedisCommand> reads, prune;
    for (auto& id : ids)
        reads.push_back(ProcessRead(keys, id));
    std::vector<RedisReply> replies;
    // The pipeline is skipped for an empty index; `replies` then stays empty and the loop below
    // does not run.
    if (!reads.empty() && !redis.Pipeline(now, reads, replies)) return false;
    for (size_t i = 0; i < ids.size(); ++i) {
        ProcessRecord p;
        Parsed parsed = ParseProcess(replies[i], ids[i], p);
        if (parsed == Parsed::Ok) out.push_back(std::move(p));
        if (parsed == Parsed::Missing) prune.push_back({"SREM", keys.Processes(), ids[i]});
    }
    // Tidying up is optional: if it fails, the next read finds the same members missing and tries
    // again.
    if (!prune.empty()) redis.Pipeline(now, prune, replies);
    return true;
}

bool ReadDirectory(RedisLink& redis, double now, const DirectoryKeys& keys,
                   DirectorySnapshot& out) {
    out = {};
    if (!ReadProcesses(redis, now, keys, out.processes)) return false;
    RedisReply index;
    // The end index of ZRANGE is inclusive, hence the minus one. The lowest scores come first, so
    // with more rooms than one reply may hold, the oldest are the ones read.
    if (!redis.Run(now, {"ZRANGE", keys.Rooms(), "0", std::to_string(kMaxRedisArrayCount - 1)},
                   index) ||
        index.type != RedisReply::Type::Array)
        return false;
    std::vector<std::string> names = Names(index);
    std::vector<RedisCommand> reads, prune;
    for (auto& name : names)
        reads.push_back(RoomRead(keys, name));
    std::vector<RedisReply> replies;
    if (!reads.empty() && !redis.Pipeline(now, reads, replies)) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        RoomRecord room;
        Parsed parsed = ParseRoom(replies[i], names[i], room);
        // Keeps the index order, so out.rooms runs from oldest to newest, which
        // MasterRole::JoinRandom relies on.
        if (parsed == Parsed::Ok) out.rooms.push_back(std::move(room));
        if (parsed == Parsed::Missing) prune.push_back({"ZREM", keys.Rooms(), names[i]});
    }
    if (!prune.empty()) redis.Pipeline(now, prune, replies);
    return true;
}

namespace {

// One record read with `read` and taken by `parse` when it is whole.
template <class Record, class Parse>
std::optional<Record> ReadOne(RedisLink& redis, double now, const RedisCommand& read,
                              const std::string& key, bool* failed, Parse parse) {
    RedisReply reply;
    *failed = !redis.Run(now, read, reply);
    Record record;
    // An expired and an unusable record both give nullopt with *failed false; *failed is true just
    // when the read itself did not go through.
    if (*failed || parse(reply, key, record) != Parsed::Ok) return std::nullopt;
    return record;
}

}  // namespace

std::optional<ProcessRecord> ReadProcess(RedisLink& redis, double now, const DirectoryKeys& keys,
                                         const std::string& id, bool* failed) {
    return ReadOne<ProcessRecord>(redis, now, ProcessRead(keys, id), id, failed, ParseProcess);
}

std::optional<RoomRecord> ReadRoom(RedisLink& redis, double now, const DirectoryKeys& keys,
                                   const std::string& name, bool* failed) {
    return ReadOne<RoomRecord>(redis, now, RoomRead(keys, name), name, failed, ParseRoom);
}

// Makes two passes over the visible rooms, those that can be joined first, then closed or full
// ones, so the latter are cut first when the list reaches its limit. Within a pass the snapshot's
// order is kept.
RoomList ListOf(const DirectorySnapshot& snapshot) {
    RoomList list;
    size_t bytes = 1 + 2;
    for (bool joinable : {true, false}) {
        for (const RoomRecord& r : snapshot.rooms) {
            if (!r.isVisible) continue;
            bool canJoin = r.entry.isOpen && r.entry.playerCount < r.capacity;
            if (canJoin != joinable) continue;
            // Adds up the encoded size in advance to keep the list within one message: a 6-byte
            // name with 10 bytes of properties counts 2 + 6 + 3 + 10 = 21. These constants must
            // follow the codec's layout.
            size_t entryBytes = 2 + r.entry.name.size() + 3 + EncodedSize(r.entry.lobbyProperties);
            // The first room that does not fit ends the list, even if a smaller one further on
            // would.
            if (list.rooms.size() >= kMaxRoomListCount || bytes + entryBytes > kMaxMessageBytes)
                return list;
            bytes += entryBytes;
            list.rooms.push_back(r.entry);
        }
    }
    return list;
}

}  // namespace arena::net
