// The room directory one region's master and room processes share in Redis: which room
// processes are alive (with a heartbeat and an expiry), the rooms each one holds with their
// lobby-visible values, places taken, and the tickets the master hands out for entries. Every
// key is named here, once; every value read back is decoded with bounds.
//
//   arena:<region>:processes          set of process ids
//   arena:<region>:process:<id>       hash: address, players, rooms            expires
//   arena:<region>:rooms              sorted set: room names by creation (ms)
//   arena:<region>:room:<name>        hash: process, entry, visible, players,  expires
//                                     capacity, created
//   arena:<region>:ticket:<id>:<hex>  string: the entry the ticket stands for  expires, read once
//   arena:<region>:changes            channel: a room process's rooms changed
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/protocol.h"
#include "platform/net/server/redis_client.h"
#include "platform/net/server/room_router.h"

namespace arena::net {

class DirectoryKeys {
public:
    explicit DirectoryKeys(const std::string& region) : prefix_("arena:" + region + ":") {}
    std::string Processes() const { return prefix_ + "processes"; }
    std::string Process(const std::string& id) const { return prefix_ + "process:" + id; }
    std::string Rooms() const { return prefix_ + "rooms"; }
    std::string Room(const std::string& name) const { return prefix_ + "room:" + name; }
    std::string Ticket(const std::string& process, const std::string& ticket) const {
        return prefix_ + "ticket:" + process + ":" + ticket;
    }
    std::string Changes() const { return prefix_ + "changes"; }
    // Whether an expired key is a process or a room of this region (its expiry changes the list).
    bool IsListed(const std::string& key) const {
        return key.rfind(prefix_ + "room:", 0) == 0 || key.rfind(prefix_ + "process:", 0) == 0;
    }

private:
    std::string prefix_;
};

// The pub/sub channel of expired keys (Redis's keyspace notifications, database 0).
inline constexpr const char* kExpiredKeysChannel = "__keyevent@0__:expired";

struct ProcessRecord {
    std::string id, address;
    int64_t players = 0, rooms = 0;
};

struct RoomRecord {
    std::string process;
    RoomListEntry entry;  // name, player count (the places taken), size, open, lobby values
    bool isVisible = true;
    int64_t capacity = 0, created = 0;
};

// Tickets are 16 random bytes written as 32 lower-case hex digits.
std::string NewTicket();
bool IsTicket(const std::string& text);
// A process id: 8 random bytes as hex.
std::string NewProcessId();

// The stored form of a room's entry and of a ticket's request, and their bounded reading.
std::string EncodeEntry(const RoomListEntry& entry);
std::optional<RoomListEntry> DecodeEntry(const std::string& bytes);
std::string EncodeTicket(const std::string& userId, const Message& request);
// The request (a CreateRoom or JoinRoom) of a ticket's value, if it is one and for this user.
std::optional<Message> DecodeTicket(const std::string& value, const std::string& userId);

// The commands that write one room of a room process (created: when it was first reported, ms),
// with the expiry.
void AddRoomCommands(std::vector<RedisCommand>& commands, const DirectoryKeys& keys,
                     const std::string& processId, const RoomSummary& room, int64_t created,
                     int64_t ttlMs);
// The commands of one heartbeat of a room process: its record and every room it holds, each
// with the expiry, and the removal of rooms it no longer holds.
std::vector<RedisCommand> HeartbeatCommands(const DirectoryKeys& keys, const ProcessRecord& self,
                                            const std::vector<RoomSummary>& rooms,
                                            const std::vector<std::string>& gone,
                                            const std::vector<int64_t>& created, int64_t ttlMs);

// The atomic script of an entry the master routes. KEYS: the room, its process, the ticket;
// ARGV: the ticket's value and lifetime (ms), and for a create also the process id, the room's
// capacity and how long (ms) its name is held for the process to report it. A join takes a place
// in the room, a create holds the name with the creator's place; either writes the ticket and
// counts the entry in the process's load at once, so that creates in a burst spread out.
// Returns {1, the process's address}, or one of the refusals of EntryOutcome.
extern const char* const kEntryScript;
// What kEntryScript answered (its first element); NoAnswer: Redis could not be asked or answered
// something else.
enum class EntryOutcome : int64_t {
    NoAnswer = 0,
    Admitted = 1,
    RoomFull = -1,
    NoRoom = -2,  // not (or no longer) in the directory
    ProcessGone = -3,
    NameTaken = -4,
};

// Reads of the master.
struct DirectorySnapshot {
    std::vector<ProcessRecord> processes;
    std::vector<RoomRecord> rooms;  // oldest first
};
// The live room processes, or the whole directory; stale index entries (whose key has expired)
// are removed. False when Redis could not be read.
bool ReadProcesses(RedisLink& redis, double now, const DirectoryKeys& keys,
                   std::vector<ProcessRecord>& out);
bool ReadDirectory(RedisLink& redis, double now, const DirectoryKeys& keys, DirectorySnapshot& out);
// One live room process's record; nullopt when it is not in the directory.
std::optional<ProcessRecord> ReadProcess(RedisLink& redis, double now, const DirectoryKeys& keys,
                                         const std::string& id, bool* failed);
// One room's record; nullopt when it is not in the directory (or only reserved).
std::optional<RoomRecord> ReadRoom(RedisLink& redis, double now, const DirectoryKeys& keys,
                                   const std::string& name, bool* failed);
// The lobby's list from the directory, under the same rules as one process's list: rooms a player
// can join first, oldest first, then the full and closed ones, as many as one message holds.
RoomList ListOf(const DirectorySnapshot& snapshot);

}  // namespace arena::net
