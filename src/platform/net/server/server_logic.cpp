/*
 * Holds the server's rules apart from any socket: packets and the clock come in through
 * ServerLogic's calls, and answers go out through ServerOutput. OnPacket charges the peer's rate
 * limits, decodes the message and lets Dispatch pick the Handle overload, which changes peers and
 * rooms and sends the results. Rooms own their actors while peers point at their room, so the
 * peer's side is cleared before a room may be destroyed. Encoding shares one buffer, whose content
 * lasts until the next message is packed. Relaying states, expiring kept places and pushing lists
 * wait for Tick.
 */
#include "platform/net/server/server_logic.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/crypto/crypto.h"

namespace arena::net {

const char* ServerLogLevelName(ServerLogLevel level) {
    switch (level) {
        case ServerLogLevel::Debug:
            return "debug";
        case ServerLogLevel::Info:
            return "info";
        case ServerLogLevel::Warning:
            return "warning";
        case ServerLogLevel::Error:
            return "error";
    }
    return "?";
}

namespace {

// A rate limit that allows bursts: tokens flow in at rate per second up to burst, and each action
// takes some out. With rate 5 and burst 10, an empty bucket holds 5 after one second and 10 after
// two or more. An amount above burst is refused however long the wait.
struct TokenBucket {
    double tokens = 0, rate = 0, burst = 0, last = 0;
    void Reset(double r, double b, double now) {
        rate = r;
        burst = b;
        tokens = b;
        last = now;
    }
    void Refill(double now) {
        // A clock that stands still or goes back adds nothing and leaves last alone, so the same
        // span is not counted twice.
        if (now > last) {
            tokens = std::min(burst, tokens + (now - last) * rate);
            last = now;
        }
    }
    bool Has(double amount, double now) {
        Refill(now);
        return tokens >= amount;
    }
    bool Take(double amount, double now) {
        if (!Has(amount, now)) return false;
        tokens -= amount;
        return true;
    }
};

struct Room;

// One connection, from OnPeerConnected until Forget erases it. room is borrowed from Impl::rooms
// and is set together with actor; both are cleared when the peer leaves or drops, because the room
// can be freed right after.
struct Peer {
    PeerId id = 0;
    bool authenticated = false;
    bool inLobby = false;
    double connectedAt = 0;
    std::string nickname, userId;
    Room* room = nullptr;
    int32_t actor = 0;
    TokenBucket messages, bytes, entries, logs;
    uint64_t unloggedLines = 0;  // refusals over the log rate, told with the next line
};

// A place in a room, which can outlive its connection: a dropped player's actor stays with peer 0
// until the player rejoins or the grace runs out. It therefore keeps its own copy of the nickname
// and user id.
struct Actor {
    int32_t number = 0;
    PeerId peer = 0;  // 0 while inactive
    std::string nickname, userId;
    Properties properties;
    size_t propertyBytes = 2;  // encoded size of properties (an empty table is its count)
    // Dropped: the place is kept until graceEnds for whoever shows the token (never logged).
    bool inactive = false;
    double graceEnds = 0;
    crypto::Bytes token;
    // What this player adds to a JoinedRoom (user id counted even when not published).
    size_t EntryBytes() const {
        return 4 + 2 + nickname.size() + 2 + userId.size() + propertyBytes + 1;
    }
};

// The largest entry a joiner adds to JoinedRoom: longest nickname and user id, no properties.
constexpr size_t kJoinerEntryBytes = 4 + 2 + kMaxNameBytes + 2 + kMaxNameBytes + 2 + 1;

struct ObjectInfo {
    int32_t owner = 0;  // 0: the room
};

// A cached creation, kept encoded: what a joiner is sent, and what the cache bounds count.
struct CachedCreation {
    int32_t viewId = 0, owner = 0;
    std::vector<uint8_t> bytes;
};
struct CacheUsage {
    size_t objects = 0, bytes = 0;
};

// A relayed batch of state updates stays within one datagram (below ENet's MTU with its
// headers), so that losing a datagram loses only its own states.
constexpr size_t kStateBatchBytes = 1100;
// State updates a room holds between relays; past it they are relayed at once.
constexpr size_t kMaxPendingStateBytes = 64 * 1024;

struct Room {
    std::string name;
    RoomOptions options;  // initialProperties unused after creation
    Properties properties;
    // Inactive players stay listed, so they count towards IsFull and the player count shown in the
    // lobby.
    std::vector<Actor> actors;  // join order
    // 0 while no active player is in the room; the next to enter or return takes the role.
    int32_t master = 0;
    // Numbers only go up and are not given again, so a view id derived from a former player's
    // number cannot fall to a new one. CanJoin turns joiners away once they are used up.
    int32_t nextActor = 1;
    std::string level;
    size_t propertyBytes = 2;
    std::vector<CachedCreation> cache;  // creation order
    CacheUsage cached;
    std::unordered_map<int32_t, CacheUsage> cachedByOwner;  // 0: the room's own objects
    std::unordered_map<int32_t, ObjectInfo> objects;
    // The numbers calls carry instead of method names (MethodNames), 1 up, never reused.
    std::vector<std::string> methods;
    std::unordered_map<std::string, uint16_t> methodNumbers;
    // State updates since the last relay, encoded (a SerializeEvent without its opcode), with
    // their senders: relayed together on the next tick (RelayStates).
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> pendingStates;
    size_t pendingStateBytes = 0;

    Actor* Find(int32_t actor) {
        for (auto& a : actors)
            if (a.number == actor) return &a;
        return nullptr;
    }
    size_t Capacity() const {
        return options.maxPlayers == 0 ? kMaxPlayersPerRoom : options.maxPlayers;
    }
    bool IsFull() const { return actors.size() >= Capacity(); }

    // The size of the JoinedRoom a newcomer gets, before its own entry; the level is counted at
    // its longest, so a level load never breaks it.
    size_t JoinedRoomBytes() const {
        // Must keep step with what SendRoomState puts in JoinedRoom: a field added there without
        // its bytes here could let a room grow past what a joiner can be sent. Keys, properties
        // and players count at their present size.
        size_t n = 1 + 2 + name.size() + 2 + 1 + 4 + 4 + 1 + 1 + 1 + 2;
        for (auto& key : options.lobbyKeys)
            n += 2 + key.size();
        n += propertyBytes + 2 + 2 + kMaxTemplateBytes + 2 + 2 + kReconnectTokenBytes;
        for (auto& a : actors)
            n += a.EntryBytes();
        return n;
    }
    // Whether the room, grown by `extra` bytes, still leaves space for one more joiner.
    bool StateFits(ptrdiff_t extra) const {
        // extra is signed because a change can also shrink the state: replacing a 300-byte table
        // with a 340-byte one asks with 40, the other way round with -40.
        return static_cast<ptrdiff_t>(JoinedRoomBytes()) + extra +
                   static_cast<ptrdiff_t>(kJoinerEntryBytes) <=
               static_cast<ptrdiff_t>(kMaxMessageBytes);
    }
    size_t LobbyValueBytes(const Properties& props) const {
        Properties lobby;
        for (auto& key : options.lobbyKeys)
            if (auto it = props.find(key); it != props.end()) lobby.insert(*it);
        return EncodedSize(lobby);
    }
    // Takes an object out of the cache and gives its bytes back to both counters, the owner's and
    // the room's, against which Instantiate checks its limits. A view id that is not cached
    // changes nothing.
    void Uncache(int32_t viewId) {
        auto it = std::find_if(cache.begin(), cache.end(),
                               [&](const CachedCreation& c) { return c.viewId == viewId; });
        if (it == cache.end()) return;
        CacheUsage& owner = cachedByOwner[it->owner];
        owner.objects -= 1;
        owner.bytes -= it->bytes.size();
        cached.objects -= 1;
        cached.bytes -= it->bytes.size();
        cache.erase(it);
    }
    void ClearCache() {
        cache.clear();
        cached = {};
        cachedByOwner.clear();
    }
};

// Goes through 64 bits so that a long run wraps: converting a double too big for the target type
// is undefined in C++. 1.5 s gives 1500, and 4294968 s gives 704, past the wrap at 2^32 ms (about
// 49.7 days).
uint32_t Millis(double seconds) {
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 1000.0));
}

}  // namespace

// All state of the logic. Nothing here is locked, so calls must not overlap. Peers and rooms keep
// their addresses while others come and go (unordered_map nodes and unique_ptr), which keeps
// Peer::room and the handlers' references valid until that very peer or room is erased.
struct ServerLogic::Impl {
    ServerConfig config;
    ServerOutput& out;
    std::unordered_map<PeerId, Peer> peers;
    std::vector<std::unique_ptr<Room>> rooms;  // creation order
    uint64_t roomCounter = 0, userCounter = 0;
    // Set by whatever changes the list or the counts and cleared by PushLists, so many changes
    // between two pushes cost one message.
    bool listDirty = false, statsDirty = false;
    double lastListPush = -1e9, lastStatsPush = -1e9, lastTimeoutScan = -1e9;
    AppStats lastStats;
    double now = 0;  // the clock of the call being handled
    // Holds the last packed message. Bytes returns a reference to it, so a message still needed
    // must be sent or copied before the next Pack, Send or SendToRoom.
    std::vector<uint8_t> buffer;
    std::vector<PeerId> targets;

    Impl(ServerConfig c, ServerOutput& o) : config(std::move(c)), out(o) {}
    void ScanTimeouts(double now);
    void PushLists(double now);

    void Log(ServerLogLevel level, const std::string& line) {
        if (level < config.logLevel) return;
        if (config.log) {
            config.log(level, line);
        } else {
            std::fprintf(stderr, "[arena-server] %s: %s\n", ServerLogLevelName(level),
                         line.c_str());
        }
    }

    // Lines about one peer, at most at its log rate; what is over it is counted and the count
    // goes out with the next line that passes (or when the peer goes).
    void LogPeer(Peer& p, ServerLogLevel level, const std::string& line) {
        // Tested before a token is taken, so that lines below the log level use none of the peer's
        // allowance and are not counted as unlogged.
        if (level < config.logLevel) return;
        if (!p.logs.Take(1, now)) {
            ++p.unloggedLines;
            return;
        }
        if (p.unloggedLines == 0) return Log(level, line);
        Log(level, line + " (" + std::to_string(p.unloggedLines) +
                       " more lines about this peer not logged)");
        p.unloggedLines = 0;
    }

    // ---- sending ----
    // Encodes into the shared buffer; false when the message breaks a codec bound.
    bool Pack(const Message& m) {
        buffer.clear();
        return Encode(m, buffer);
    }
    const std::vector<uint8_t>& Bytes(const Message& m) {
        if (!Pack(m)) Log(ServerLogLevel::Error, std::string("could not encode ") + MessageName(m));
        return buffer;
    }
    void Send(PeerId peer, const Message& m, Channel ch = Channel::Reliable) {
        const auto& b = Bytes(m);
        if (!b.empty()) out.Send(peer, b, ch);
    }
    // Sends to the room's actors, except one (0: none).
    void SendToRoom(Room& room, const Message& m, int32_t except = 0,
                    Channel ch = Channel::Reliable) {
        const auto& b = Bytes(m);
        if (b.empty()) return;
        SendBytesToRoom(room, b, except, ch);
    }
    void SendBytesToRoom(Room& room, std::span<const uint8_t> b, int32_t except = 0,
                         Channel ch = Channel::Reliable) {
        // The bytes are often the shared buffer itself, so nothing in here may pack a message.
        // Inactive actors are passed over: their peer is 0 and stands for no connection.
        targets.clear();
        for (auto& a : room.actors)
            if (a.number != except && !a.inactive) targets.push_back(a.peer);
        out.SendToMany(targets, b, ch);
    }
    void Fail(Peer& p, Operation op, ErrorCode code, std::string message) {
        LogPeer(p, ServerLogLevel::Debug, "peer " + std::to_string(p.id) + ": " + message);
        Send(p.id, OperationFailed{op, code, std::move(message)});
    }
    // A change refused by a bound: the sender hears why, the room hears nothing.
    void Refuse(Peer& p, Operation op, const std::string& message) {
        LogPeer(p, ServerLogLevel::Warning,
                "peer " + std::to_string(p.id) + " (actor " + std::to_string(p.actor) +
                    "): " + message);
        Send(p.id, OperationFailed{op, ErrorCode::LimitExceeded, message});
    }
    // What `table` holds for the keys of a refused change (null for a key it lacks): sent back to
    // the peer that asked (sender 0), whose client applied the change already, so it is undone.
    static Properties Current(const Properties& table, const Properties& request) {
        // With a table {a: 1} and a refused request for a and b, the answer is {a: 1, b: null};
        // keys outside the request stay out of it.
        Properties current;
        for (auto& [key, value] : request) {
            auto it = table.find(key);
            current.emplace_hint(current.end(), key, it == table.end() ? NetValue() : it->second);
        }
        return current;
    }
    // Refused operations without an answer (rights): logged at the peer's log rate.
    void Drop(Peer& p, const std::string& message) { LogPeer(p, ServerLogLevel::Warning, message); }

    // Drops the peer for a reason: tells it why, closes it, and removes it from its room so the
    // others carry on at once.
    void ClosePeer(Peer& p, RefuseCode code, const std::string& reason, ServerLogLevel level) {
        std::string line =
            "peer " + std::to_string(p.id) + " closed (" + RefuseCodeName(code) + "): " + reason;
        if (p.unloggedLines)
            line += " (" + std::to_string(p.unloggedLines) + " more lines about it not logged)";
        // The count has gone into the line above; cleared so that Forget does not report it a
        // second time.
        p.unloggedLines = 0;
        Log(level, line);
        Send(p.id, Refused{code, reason.substr(0, kMaxTextBytes)});
        // Forget erases p, so the id is copied first, and callers must not touch the peer once
        // ClosePeer returns.
        PeerId id = p.id;
        // The peer leaves the map before its connection is closed, so an OnPeerDisconnected that
        // follows finds nothing and cannot handle the departure twice.
        Forget(p, false);
        out.Close(id, code);
    }
    // A peer gone: one whose connection dropped (`lost`) keeps its place for the room's grace;
    // one the server closed leaves.
    void Forget(Peer& p, bool lost) {
        if (p.unloggedLines)
            Log(ServerLogLevel::Warning, "peer " + std::to_string(p.id) + ": " +
                                             std::to_string(p.unloggedLines) +
                                             " more lines about it not logged");
        if (p.room && lost && p.room->options.reconnectGrace > 0) {
            Deactivate(p);
        } else if (p.room) {
            RemoveFromRoom(p, false);
        }
        if (p.authenticated || p.inLobby) statsDirty = true;
        peers.erase(p.id);
    }

    // ---- lobby ----
    // As many visible rooms as one message holds: rooms a player can join first, oldest first,
    // then the full and closed ones. Every entry is small (lobby values are bounded), so a list
    // always holds at least kMaxMessageBytes / (the largest entry) rooms.
    RoomList BuildList() const {
        if (config.router && config.router->RoutesEntries()) return config.router->List();
        RoomList list;
        size_t bytes = 1 + 2;
        // Two passes over the rooms, the joinable ones first. With A full, B open and C open,
        // created in that order, the list reads B, C, A.
        for (bool joinable : {true, false}) {
            for (auto& r : rooms) {
                if (!r->options.isVisible) continue;
                bool canJoin = r->options.isOpen && !r->IsFull();
                if (canJoin != joinable) continue;
                RoomListEntry e;
                e.name = r->name;
                e.playerCount = static_cast<uint8_t>(r->actors.size());
                e.maxPlayers = r->options.maxPlayers;
                e.isOpen = r->options.isOpen;
                for (auto& key : r->options.lobbyKeys) {
                    auto it = r->properties.find(key);
                    if (it != r->properties.end()) e.lobbyProperties[key] = it->second;
                }
                size_t entryBytes = 2 + e.name.size() + 3 + EncodedSize(e.lobbyProperties);
                // The list ends at the first entry that does not fit, even if a later, smaller one
                // would.
                if (list.rooms.size() >= kMaxRoomListCount || bytes + entryBytes > kMaxMessageBytes)
                    return list;
                bytes += entryBytes;
                list.rooms.push_back(std::move(e));
            }
        }
        return list;
    }
    AppStats ComputeStats() const {
        AppStats s;
        // Counts connections, so inactive actors do not appear here although they still hold a
        // place in their room. Peers without an accepted Hello are left out as well.
        for (auto& [id, p] : peers) {
            if (!p.authenticated) continue;
            ++s.players;
            if (p.room) ++s.playersInRooms;
        }
        s.playersOnMaster = s.players - s.playersInRooms;
        s.rooms = static_cast<int32_t>(rooms.size());
        if (config.router && config.router->RoutesEntries()) config.router->AddRoomStats(s);
        return s;
    }

    // ---- rooms ----
    std::string UniqueRoomName() {
        for (;;) {
            // A client may have picked such a name itself: with the counter at 3 and "room-4"
            // taken, this goes on to "room-5".
            std::string name = "room-" + std::to_string(++roomCounter);
            if (!FindRoom(name)) return name;
        }
    }
    Room* FindRoom(const std::string& name) {
        for (auto& r : rooms)
            if (r->name == name) return r.get();
        return nullptr;
    }
    PlayerInfo Info(const Room& room, const Actor& a, bool forSelf) const {
        PlayerInfo info{a.number, a.nickname, "", a.properties, a.inactive};
        if (room.options.publishUserId || forSelf) info.userId = a.userId;
        return info;
    }

    // The common end of creating and joining. Callers have checked that the peer is in no room,
    // that the room takes it and that it has an entry token to spend.
    void EnterRoom(Peer& p, Room& room, bool created) {
        if (p.inLobby) p.inLobby = false;
        p.entries.Take(1, now);
        Actor a;
        a.number = room.nextActor++;
        a.peer = p.id;
        a.nickname = p.nickname;
        a.userId = p.userId;
        room.actors.push_back(a);
        // A room whose players are all inactive has no master: the newcomer takes the role.
        if (room.master == 0) room.master = a.number;
        p.room = &room;
        p.actor = a.number;
        // The newcomer is in actors by now, so its JoinedRoom lists itself as well. The others are
        // told afterwards, without the newcomer, which has the state already.
        SendRoomState(p, room, room.actors.back(), created);
        SendToRoom(room, PlayerJoined{Info(room, room.actors.back(), false)}, a.number);
        Log(ServerLogLevel::Debug, "peer " + std::to_string(p.id) + " joined room " + room.name +
                                       " as actor " + std::to_string(a.number));
        listDirty = statsDirty = true;
    }
    // What an entering (or returning) player is sent: the room's state with a new reconnect
    // token, then the cached creations.
    void SendRoomState(Peer& p, Room& room, Actor& a, bool created) {
        uint16_t grace = room.options.reconnectGrace;
        // Each entry or return makes a new token, so the one used to come back stops working.
        // Without a grace the token is empty, and the rejoin handler refuses an empty one.
        a.token = grace > 0 ? crypto::SecretBytes(kReconnectTokenBytes) : crypto::Bytes{};
        JoinedRoom joined;
        joined.roomName = room.name;
        joined.created = created;
        joined.localActor = a.number;
        joined.masterActor = room.master;
        joined.maxPlayers = room.options.maxPlayers;
        joined.isOpen = room.options.isOpen;
        joined.isVisible = room.options.isVisible;
        joined.lobbyKeys = room.options.lobbyKeys;
        joined.properties = room.properties;
        for (auto& other : room.actors)
            joined.players.push_back(Info(room, other, other.number == a.number));
        joined.level = room.level;
        joined.reconnectGrace = grace;
        joined.reconnectToken = a.token;
        Send(p.id, joined);
        // A newcomer missed the announcements of earlier numbers, and later calls carry a number
        // in place of the name. The table goes whole, starting at number 1.
        if (!room.methods.empty()) Send(p.id, MethodNames{1, room.methods});
        for (auto& cached : room.cache)
            out.Send(p.id, cached.bytes, Channel::Reliable);
    }

    // ---- reconnect ----
    // The next active actor after `after` in actor order, wrapping to the lowest; 0: none.
    static int32_t NextMaster(const Room& room, int32_t after) {
        // With 2, 5 and 7 active, 5 hands over to 7, and 7 wraps round to 2. next is the lowest
        // number above after, lowest the fallback.
        int32_t next = 0, lowest = 0;
        for (auto& a : room.actors) {
            if (a.inactive) continue;
            if (lowest == 0 || a.number < lowest) lowest = a.number;
            if (a.number > after && (next == 0 || a.number < next)) next = a.number;
        }
        return next ? next : lowest;
    }
    // The peer's connection dropped: its actor stays, inactive, for the room's grace; the
    // master role passes on at once.
    void Deactivate(Peer& p) {
        Room& room = *p.room;
        Actor* a = room.Find(p.actor);
        p.room = nullptr;
        p.actor = 0;
        if (!a) return;
        a->inactive = true;
        a->peer = 0;
        a->graceEnds = now + room.options.reconnectGrace;
        Log(ServerLogLevel::Info, "actor " + std::to_string(a->number) + " of room " + room.name +
                                      " dropped; its place is kept for " +
                                      std::to_string(room.options.reconnectGrace) + " s");
        SendToRoom(room, PlayerInactive{a->number});
        if (room.master == a->number) {
            // NextMaster gives 0 when nobody active is left. The role then stays vacant, and the
            // room lives on until its last kept place expires.
            room.master = NextMaster(room, a->number);
            if (room.master) SendToRoom(room, MasterChanged{room.master});
        }
        // The room list is not marked: the place is still taken, so the room's player count has
        // not changed.
        statsDirty = true;
    }
    // Inactive players whose grace is over leave as any leaver does.
    void ExpireInactive() {
        for (size_t i = 0; i < rooms.size();) {
            Room* room = rooms[i].get();
            // Picks one expired player per round, the last in join order, because RemoveActor
            // changes the list being searched. Two expired players take two rounds before i moves
            // on.
            int32_t expired = 0;
            for (auto& a : room->actors)
                if (a.inactive && now >= a.graceEnds) expired = a.number;
            if (!expired) {
                ++i;
                continue;
            }
            Log(ServerLogLevel::Info, "actor " + std::to_string(expired) + " of room " +
                                          room->name + " did not come back in time");
            RemoveActor(*room, expired);  // may close the room; then look at index i again
        }
    }
    void Handle(Peer& p, RejoinRoom& m) {
        if (p.room)
            return Fail(p, Operation::RejoinRoom, ErrorCode::InvalidOperation, "already in a room");
        if (EntryThrottled(p, Operation::RejoinRoom)) return;
        // A master holds no rooms: it says whether the room still lives, and where.
        if (config.router && config.router->RoutesEntries() && Routed(p, Operation::RejoinRoom, m))
            return;
        Room* room = FindRoom(m.roomName);
        Actor* a = room ? room->Find(m.actor) : nullptr;
        // One answer for every refusal: it tells nobody which rooms keep whose place.
        if (!a || a->token.empty() || !crypto::ConstantTimeEquals(m.token, a->token) ||
            (a->inactive && now >= a->graceEnds)) {
            // The grace is tested here as well because ExpireInactive runs at most every quarter
            // second, so an expired actor may still be listed.
            return Fail(p, Operation::RejoinRoom, ErrorCode::RejoinRefused,
                        "no place is kept for that player in room \"" + m.roomName + "\"");
        }
        p.entries.Take(1, now);
        if (!a->inactive) {
            // Back before the server noticed the old connection drop: that one is given up.
            auto old = peers.find(a->peer);
            if (old != peers.end()) {
                // Deactivate comes first: it unties the actor from the old peer, so that ClosePeer
                // finds no room to leave and the place survives. Closing alone would remove the
                // actor and destroy its objects.
                Deactivate(old->second);
                ClosePeer(old->second, RefuseCode::Kicked,
                          "the player came back on another connection", ServerLogLevel::Info);
            }
            a = room->Find(m.actor);
        }
        if (p.inLobby) p.inLobby = false;
        a->inactive = false;
        a->peer = p.id;
        p.room = room;
        p.actor = a->number;
        // The role passed on when the player dropped and is not given back; the player takes it up
        // only if nobody active holds it.
        if (room->master == 0) room->master = a->number;
        // Replaces the token just used and sends the whole state and cache again, since the player
        // may have missed changes while away.
        SendRoomState(p, *room, *a, false);
        SendToRoom(*room, PlayerRejoined{a->number}, a->number);
        Log(ServerLogLevel::Info, "actor " + std::to_string(a->number) + " of room " + room->name +
                                      " came back (peer " + std::to_string(p.id) + ")");
        listDirty = statsDirty = true;
    }

    // The peer's room and actor are cleared before RemoveActor, which may free the room. Callers
    // must not use the room afterwards.
    void RemoveFromRoom(Peer& p, bool tellLeaver) {
        Room& room = *p.room;
        int32_t actor = p.actor;
        p.room = nullptr;
        p.actor = 0;
        if (tellLeaver) Send(p.id, LeftRoom{});
        RemoveActor(room, actor);
    }
    // Shared by leavers, closed peers and expired places. The room is freed when its last actor
    // goes, so the reference may be dead after the call; inactive actors count and keep the room
    // alive.
    void RemoveActor(Room& room, int32_t actor) {
        room.actors.erase(std::remove_if(room.actors.begin(), room.actors.end(),
                                         [&](const Actor& a) { return a.number == actor; }),
                          room.actors.end());
        // The leaver's own objects go for everybody; the room's objects stay.
        std::vector<int32_t> gone;
        // Collected first, because the loop below erases from objects. Sorting gives the
        // DestroyEvents a fixed order, which the hash map would not.
        for (auto& [id, info] : room.objects)
            if (info.owner == actor) gone.push_back(id);
        std::sort(gone.begin(), gone.end());
        for (int32_t id : gone) {
            room.objects.erase(id);
            room.Uncache(id);
            SendToRoom(room, DestroyEvent{id});
        }
        // Uncache has brought this owner's counters down to zero; the entry goes so that the map
        // does not grow with every player who has passed through.
        room.cachedByOwner.erase(actor);
        listDirty = statsDirty = true;
        if (room.actors.empty()) {
            Log(ServerLogLevel::Debug, "room " + room.name + " closed (empty)");
            std::erase_if(rooms, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
            return;
        }
        SendToRoom(room, PlayerLeft{actor});
        if (room.master == actor) {
            room.master = NextMaster(room, actor);
            if (room.master) SendToRoom(room, MasterChanged{room.master});
        }
    }

    // Whether an actor may send state for a view. Ids from 1 to kViewIdsPerActor - 1 need no entry
    // in objects and follow the master. Other ids must belong to a live object, moved by its
    // owner, or by the master when the room owns it.
    bool CanControl(Room& room, int32_t actor, int32_t viewId) {
        if (viewId > 0 && viewId < kViewIdsPerActor) return room.master == actor;  // scene views
        auto it = room.objects.find(viewId);
        if (it == room.objects.end()) return false;
        return it->second.owner == actor || (it->second.owner == 0 && room.master == actor);
    }

    // ---- handlers ----
    void Handle(Peer& p, Hello& m) {
        if (p.authenticated)
            return ClosePeer(p, RefuseCode::MalformedMessage, "second Hello",
                             ServerLogLevel::Warning);
        if (m.version != kProtocolVersion) {
            return ClosePeer(p, RefuseCode::ProtocolMismatch,
                             "protocol version " + std::to_string(m.version) +
                                 " is not served here (server speaks " +
                                 std::to_string(kProtocolVersion) + ")",
                             ServerLogLevel::Info);
        }
        if (m.appId != config.appId) {
            return ClosePeer(
                p, RefuseCode::InvalidAppId,
                "application identifier \"" + m.appId + "\" is not served by this server",
                ServerLogLevel::Info);
        }
        // p is not authenticated yet and so is not in the count: with maxPeers at 100, a count of
        // 99 lets this peer in as the hundredth.
        size_t count = 0;
        for (auto& [id, other] : peers)
            count += other.authenticated ? 1 : 0;
        if (count >= config.maxPeers) {
            return ClosePeer(p, RefuseCode::ServerFull,
                             "server full (" + std::to_string(config.maxPeers) + " players)",
                             ServerLogLevel::Info);
        }
        p.authenticated = true;
        p.nickname = m.nickname;
        p.userId = m.userId.empty()
                       ? "user-" + std::to_string(++userCounter) + "-" + std::to_string(p.id)
                       : m.userId;
        statsDirty = true;
        Send(p.id, Welcome{config.region, p.userId});
        Send(p.id, ComputeStats());
    }
    void Handle(Peer& p, JoinLobby&) {
        if (p.room)
            return Fail(p, Operation::Other, ErrorCode::InvalidOperation,
                        "cannot join the lobby from a room");
        p.inLobby = true;
        Send(p.id, JoinedLobby{});
        Send(p.id, BuildList());
        Send(p.id, ComputeStats());
    }
    void Handle(Peer& p, LeaveLobby&) {
        if (!p.inLobby) return;
        p.inLobby = false;
        Send(p.id, LeftLobby{});
    }
    // Refuses entering a room while the peer is over its entry rate.
    bool EntryThrottled(Peer& p, Operation op) {
        // This only looks; the token is taken where an entry or a route is granted, or a ticket
        // refused. At 0.2 entries per second the message says one more every 5 s (1 / 0.2 + 0.5,
        // cut to a whole number).
        if (p.entries.Has(1, now)) return false;
        Refuse(p, op,
               "too many room joins: one more every " +
                   std::to_string(static_cast<int>(1.0 / config.roomEntriesPerSecond + 0.5)) +
                   " s");
        return true;
    }
    // Why a room property table may not be the room's, or empty.
    std::string RoomPropertiesRefusal(const Room& r, const Properties& next, size_t& bytes) {
        bytes = EncodedSize(next);
        if (next.size() > kMaxPropertyCount)
            return "more than " + std::to_string(kMaxPropertyCount) + " room properties";
        // Even an empty table takes 2 bytes, so a size of 0 is not a usable encoding and counts as
        // a refusal.
        if (bytes == 0 || bytes > config.maxRoomPropertyBytes)
            return "room properties over " + std::to_string(config.maxRoomPropertyBytes) + " bytes";
        if (r.LobbyValueBytes(next) > config.maxLobbyValueBytes)
            return "lobby-visible values over " + std::to_string(config.maxLobbyValueBytes) +
                   " bytes";
        if (!r.StateFits(static_cast<ptrdiff_t>(bytes) - static_cast<ptrdiff_t>(r.propertyBytes)))
            return "room state would no longer fit a joiner's message";
        return {};
    }

    // With a router, entries do not come straight into this process's rooms: the master answers
    // with a route to a room process, and a room process takes them only through a ticket
    // (EnterRoom). True when the entry was dealt with here.
    bool admitting = false;  // executing the request of a redeemed ticket
    bool Routed(Peer& p, Operation op, const Message& request) {
        // A redeemed ticket's request comes through the same handlers; without the admitting test
        // the room process would refuse it below.
        if (!config.router || admitting) return false;
        if (!config.router->RoutesEntries()) {
            Fail(p, op, ErrorCode::InvalidOperation,
                 "rooms here are entered through the region's master");
            return true;
        }
        auto answer = config.router->Route(request, p.userId);
        if (auto* failed = std::get_if<OperationFailed>(&answer)) {
            Fail(p, op, failed->code, std::move(failed->message));
        } else {
            p.entries.Take(1, now);
            Send(p.id, std::get<RoomRoute>(answer));
        }
        return true;
    }
    // The type is written net::EnterRoom because the member function EnterRoom hides the plain
    // name in here.
    void Handle(Peer& p, net::EnterRoom& m) {
        if (!config.router || config.router->RoutesEntries())
            return Fail(p, Operation::Other, ErrorCode::InvalidOperation,
                        "this server takes no tickets");
        if (p.room)
            return Fail(p, Operation::JoinRoom, ErrorCode::InvalidOperation, "already in a room");
        if (EntryThrottled(p, Operation::JoinRoom)) return;
        auto request = config.router->Redeem(m.ticket, p.userId);
        if (auto* failed = std::get_if<OperationFailed>(&request)) {
            // A refused ticket costs an entry as an accepted one does, so trying tickets is held
            // to the entry rate.
            p.entries.Take(1, now);
            return Fail(p, failed->operation, failed->code, std::move(failed->message));
        }
        // True only while the handler below runs, so that Routed lets it through; it must be false
        // again before another message is handled.
        admitting = true;
        bool created = std::holds_alternative<CreateRoom>(std::get<Message>(request));
        // Carries out only the two kinds a ticket can stand for. Their handlers make the usual
        // checks, so a room that is closed or full by now still refuses the peer.
        std::visit(
            [&](auto& r) {
                using M = std::remove_cvref_t<decltype(r)>;
                if constexpr (std::is_same_v<M, CreateRoom> || std::is_same_v<M, JoinRoom>)
                    Handle(p, r);
            },
            std::get<Message>(request));
        admitting = false;
        // p.room is set only if the handler let the peer in; the router is not told of a refused
        // entry.
        if (p.room) config.router->Entered(p.room->name, created);
    }

    void Handle(Peer& p, CreateRoom& m) {
        if (p.room)
            return Fail(p, Operation::CreateRoom, ErrorCode::InvalidOperation, "already in a room");
        if (!m.name.empty() && FindRoom(m.name)) {
            return Fail(p, Operation::CreateRoom, ErrorCode::RoomNameTaken,
                        "a room named \"" + m.name + "\" already exists");
        }
        if (EntryThrottled(p, Operation::CreateRoom)) return;
        if (Routed(p, Operation::CreateRoom, m)) return;
        // Built apart and added to rooms only after the property and grace checks, so a refusal
        // leaves no half-made room behind.
        auto room = std::make_unique<Room>();
        room->name = m.name.empty() ? UniqueRoomName() : m.name;
        room->options = std::move(m.options);
        Properties initial;
        MergeProperties(initial, room->options.initialProperties);
        room->options.initialProperties.clear();
        size_t bytes = 0;
        std::string why = RoomPropertiesRefusal(*room, initial, bytes);
        if (room->options.reconnectGrace > config.maxReconnectGrace)
            why = "a reconnect grace over " + std::to_string(config.maxReconnectGrace) + " s";
        if (!why.empty()) return Refuse(p, Operation::CreateRoom, "room not created: " + why);
        room->properties = std::move(initial);
        room->propertyBytes = bytes;
        // Stays valid across the move below: the unique_ptr changes hands, the Room keeps its
        // address.
        Room& r = *room;
        rooms.push_back(std::move(room));
        Log(ServerLogLevel::Debug, "room " + r.name + " created by peer " + std::to_string(p.id));
        EnterRoom(p, r, true);
    }
    // Shared by named and random joins: gives Ok, or the refusal's code with its reason in why. It
    // changes nothing, so JoinRandomRoom can ask it of one room after another.
    ErrorCode CanJoin(Room& r, const Peer& p, std::string& why) {
        if (!r.options.isOpen) {
            why = "room \"" + r.name + "\" is closed";
            return ErrorCode::RoomClosed;
        }
        if (r.IsFull()) {
            why = "room \"" + r.name + "\" is full (" + std::to_string(r.Capacity()) + " players)";
            return ErrorCode::RoomFull;
        }
        // Actor numbers are not reused, so a long-lived room can run out of them while it has free
        // places.
        if (r.nextActor > kMaxActorNumber) {
            why = "room \"" + r.name + "\" takes no more players";
            return ErrorCode::RoomClosed;
        }
        // The joiner's own entry, and then still space for the next one.
        if (!r.StateFits(
                static_cast<ptrdiff_t>(4 + 2 + p.nickname.size() + 2 + p.userId.size() + 2))) {
            why = "room \"" + r.name + "\" is full (its state leaves no space for another player)";
            return ErrorCode::RoomFull;
        }
        return ErrorCode::Ok;
    }
    void Handle(Peer& p, JoinRoom& m) {
        if (p.room)
            return Fail(p, Operation::JoinRoom, ErrorCode::InvalidOperation, "already in a room");
        // With a router, Routed answers the peer both in the master (a route or its refusal) and
        // in a room process (a refusal), so the code below runs only without a router or for a
        // redeemed ticket.
        if (!admitting && config.router) {
            if (EntryThrottled(p, Operation::JoinRoom)) return;
            if (Routed(p, Operation::JoinRoom, m)) return;
        }
        Room* r = FindRoom(m.name);
        if (!r)
            return Fail(p, Operation::JoinRoom, ErrorCode::RoomNotFound,
                        "no room named \"" + m.name + "\"");
        std::string why;
        if (ErrorCode code = CanJoin(*r, p, why); code != ErrorCode::Ok)
            return Fail(p, Operation::JoinRoom, code, why);
        if (EntryThrottled(p, Operation::JoinRoom)) return;
        EnterRoom(p, *r, false);
    }
    void Handle(Peer& p, JoinRandomRoom& m) {
        if (p.room)
            return Fail(p, Operation::JoinRandomRoom, ErrorCode::InvalidOperation,
                        "already in a room");
        if (EntryThrottled(p, Operation::JoinRandomRoom)) return;
        if (Routed(p, Operation::JoinRandomRoom, m)) return;
        // The oldest matching room first, so rooms fill up before new ones are used.
        for (auto& r : rooms) {
            std::string why;
            if (!r->options.isVisible || CanJoin(*r, p, why) != ErrorCode::Ok) continue;
            // An exact match on the room's setting: a request for 4 passes over a room set to 8,
            // and 0 takes any.
            if (m.maxPlayers != 0 && r->options.maxPlayers != m.maxPlayers) continue;
            // Each expected key must be present with an equal value; a request without any matches
            // every room that got this far.
            bool match = std::all_of(m.expected.begin(), m.expected.end(), [&](const auto& kv) {
                auto it = r->properties.find(kv.first);
                return it != r->properties.end() && it->second == kv.second;
            });
            if (match) return EnterRoom(p, *r, false);
        }
        Fail(p, Operation::JoinRandomRoom, ErrorCode::NoMatchFound, "no open room matches");
    }
    void Handle(Peer& p, LeaveRoom&) {
        if (!p.room) return Fail(p, Operation::Other, ErrorCode::InvalidOperation, "not in a room");
        RemoveFromRoom(p, true);
    }
    void Handle(Peer& p, SetRoomProperties& m) {
        if (!p.room) return;
        Room& r = *p.room;
        // Any player in the room may change these. The change is tried on a copy, so a refused one
        // leaves the room's table untouched.
        Properties next = r.properties;
        MergeProperties(next, m.properties);
        size_t bytes = 0;
        std::string why = RoomPropertiesRefusal(r, next, bytes);
        bool listed = std::any_of(m.properties.begin(), m.properties.end(), [&](const auto& kv) {
            return std::find(r.options.lobbyKeys.begin(), r.options.lobbyKeys.end(), kv.first) !=
                   r.options.lobbyKeys.end();
        });
        // Leaves the encoded relay in buffer for SendBytesToRoom below; on the way there nothing
        // else may be packed.
        if (why.empty() && !Pack(RoomPropertiesChanged{p.actor, m.properties}))
            why = "the change is too large to relay";
        if (!why.empty()) {
            Refuse(p, Operation::Other, "room properties not changed: " + why);
            return Send(p.id, RoomPropertiesChanged{0, Current(r.properties, m.properties)});
        }
        listDirty = listDirty || listed;
        r.properties = std::move(next);
        r.propertyBytes = bytes;
        SendBytesToRoom(r, buffer);
    }
    void Handle(Peer& p, SetPlayerProperties& m) {
        if (!p.room) return;
        Room& r = *p.room;
        Actor* target = r.Find(m.actor);
        if (!target) return;
        // Players change their own properties; the master may change anyone's, inactive players
        // included.
        if (m.actor != p.actor && r.master != p.actor) {
            return Drop(p, "peer " + std::to_string(p.id) + " (actor " + std::to_string(p.actor) +
                               ") may not set properties of actor " + std::to_string(m.actor));
        }
        Properties next = target->properties;
        MergeProperties(next, m.properties);
        size_t bytes = EncodedSize(next);
        // Pack is the last test in the chain, so buffer holds the relay exactly when why stays
        // empty.
        std::string why;
        if (next.size() > kMaxPropertyCount) {
            why = "more than " + std::to_string(kMaxPropertyCount) + " properties";
        } else if (bytes == 0 || bytes > config.maxPlayerPropertyBytes) {
            why = "properties over " + std::to_string(config.maxPlayerPropertyBytes) + " bytes";
        } else if (!r.StateFits(static_cast<ptrdiff_t>(bytes) -
                                static_cast<ptrdiff_t>(target->propertyBytes))) {
            why = "room state would no longer fit a joiner's message";
        } else if (!Pack(PlayerPropertiesChanged{p.actor, m.actor, m.properties})) {
            why = "the change is too large to relay";
        }
        if (!why.empty()) {
            Refuse(p, Operation::Other,
                   "properties of actor " + std::to_string(m.actor) + " not changed: " + why);
            return Send(p.id, PlayerPropertiesChanged{0, m.actor,
                                                      Current(target->properties, m.properties)});
        }
        target->properties = std::move(next);
        target->propertyBytes = bytes;
        SendBytesToRoom(r, buffer);
    }
    void Handle(Peer& p, SetNickname& m) {
        // Outside a room the nickname has nothing to fit into and is just kept for the next entry.
        // In a room only the difference counts: going from "Al" to "Alexander" asks for 7 more
        // bytes.
        Actor* a = p.room ? p.room->Find(p.actor) : nullptr;
        if (a && !p.room->StateFits(static_cast<ptrdiff_t>(m.nickname.size()) -
                                    static_cast<ptrdiff_t>(a->nickname.size()))) {
            Refuse(p, Operation::Other,
                   "nickname not changed: room state would no longer fit a joiner's message");
            return Send(p.id, NicknameChanged{p.actor, a->nickname});
        }
        p.nickname = m.nickname;
        if (!a) return;
        a->nickname = m.nickname;
        SendToRoom(*p.room, NicknameChanged{p.actor, m.nickname});
    }
    void Handle(Peer& p, SetRoomOptions& m) {
        if (!p.room) return;
        Room& r = *p.room;
        if (r.master != p.actor) {
            return Drop(p, "actor " + std::to_string(p.actor) + " is not master of " + r.name +
                               ": room options not changed");
        }
        // Fields that are not set keep their value; the event carries all three, so receivers need
        // not merge.
        if (m.maxPlayers) r.options.maxPlayers = *m.maxPlayers;
        if (m.isOpen) r.options.isOpen = *m.isOpen;
        if (m.isVisible) r.options.isVisible = *m.isVisible;
        listDirty = true;
        SendToRoom(r,
                   RoomOptionsChanged{r.options.maxPlayers, r.options.isOpen, r.options.isVisible});
    }
    void Handle(Peer& p, SetMasterClient& m) {
        if (!p.room) return;
        Room& r = *p.room;
        Actor* target = r.Find(m.actor);
        if (r.master != p.actor || !target || target->inactive || m.actor == r.master) return;
        r.master = m.actor;
        SendToRoom(r, MasterChanged{r.master});
    }
    // The room's number for a method name, given (and told to the room) on first use; 0 once
    // the table is full.
    uint16_t MethodNumber(Room& r, const std::string& name) {
        if (auto it = r.methodNumbers.find(name); it != r.methodNumbers.end()) return it->second;
        if (r.methods.size() >= kMaxRoomMethods) return 0;
        r.methods.push_back(name);
        // The number is the table's size after the push, so the first name gets 1 and 0 stays free
        // to mean that a call carries its name.
        const auto number = static_cast<uint16_t>(r.methods.size());
        r.methodNumbers.emplace(name, number);
        SendToRoom(r, MethodNames{number, {name}});
        return number;
    }
    void Handle(Peer& p, Rpc& m) {
        if (!p.room) return;
        Room& r = *p.room;
        // Index 0 means a call by name and passes. With 3 methods given, 1 to 3 are valid and 4 is
        // dropped.
        if (m.methodIndex > r.methods.size()) {
            return Drop(p, "actor " + std::to_string(p.actor) + " in " + r.name +
                               ": call of method number " + std::to_string(m.methodIndex) +
                               ", which the room has not given");
        }
        // A new name is announced to the room inside MethodNumber, before the call that uses its
        // number is sent.
        uint16_t number = m.methodIndex ? m.methodIndex : MethodNumber(r, m.method);
        // Once the table is full, number is 0 for a new name and the call goes out with that name
        // instead.
        RpcEvent e{p.actor, m.viewId, number ? std::string() : std::move(m.method),
                   std::move(m.args), number};
        switch (m.target) {
            case RpcTarget::All:
                SendToRoom(r, e);
                break;
            case RpcTarget::Others:
                SendToRoom(r, e, p.actor);
                break;
            case RpcTarget::MasterClient:
                // While the role is vacant, master is 0 and Find gives null: the call is dropped,
                // not kept for the next master.
                if (Actor* a = r.Find(r.master); a && !a->inactive) Send(a->peer, e);
                break;
            case RpcTarget::Actor:
                if (Actor* a = r.Find(m.targetActor); a && !a->inactive) Send(a->peer, e);
                break;
        }
    }
    void Handle(Peer& p, Instantiate& m) {
        if (!p.room) return;
        Room& r = *p.room;
        std::string refusal;
        // The id must divide down to the creator's own number without being an exact multiple.
        // Were kViewIdsPerActor 1000, actor 3 could use 3001 to 3999. Two clients therefore cannot
        // pick the same id, even for room objects.
        if (m.viewId / kViewIdsPerActor != p.actor || m.viewId % kViewIdsPerActor == 0) {
            refusal = "view id " + std::to_string(m.viewId) + " is outside its range";
        } else if (r.objects.count(m.viewId)) {
            refusal = "view id " + std::to_string(m.viewId) + " is in use";
        } else if (m.roomOwned && r.master != p.actor) {
            refusal = "only the master client creates room objects";
        } else if (m.templateName.empty()) {
            refusal = "no template name";
        }
        if (!refusal.empty()) {
            return Drop(p, "actor " + std::to_string(p.actor) + " in " + r.name +
                               ": creation refused: " + refusal);
        }
        int32_t owner = m.roomOwned ? 0 : p.actor;
        // Packed before the limits are checked, because the encoded size is what counts against
        // them. From here to the relay at the end nothing else may use buffer, except on a path
        // that returns.
        if (!Pack(InstantiateEvent{owner, p.actor, m.viewId, std::move(m.templateName), m.position,
                                   m.rotation, std::move(m.data)})) {
            return Refuse(p, Operation::Other,
                          "view " + std::to_string(m.viewId) +
                              " not created: the creation is too large to relay");
        }
        // The cache is what every joiner is sent: bounded per owner and per room.
        CacheUsage& mine = r.cachedByOwner[owner];
        // Room objects, under owner 0, are held to the room's limits; a player's are held to the
        // player's own limits and to the room's total.
        size_t objectLimit =
            owner ? config.maxCachedObjectsPerActor : config.maxCachedObjectsPerRoom;
        size_t byteLimit = owner ? config.maxCachedBytesPerActor : config.maxCachedBytesPerRoom;
        std::string full;
        if (mine.objects + 1 > objectLimit || r.cached.objects + 1 > config.maxCachedObjectsPerRoom)
            full =
                std::to_string(owner ? objectLimit : config.maxCachedObjectsPerRoom) + " objects";
        else if (mine.bytes + buffer.size() > byteLimit ||
                 r.cached.bytes + buffer.size() > config.maxCachedBytesPerRoom)
            full = std::to_string(owner ? byteLimit : config.maxCachedBytesPerRoom) + " bytes";
        if (!full.empty()) {
            return Refuse(p, Operation::Other,
                          "view " + std::to_string(m.viewId) + " not created: " +
                              (owner ? "the player's" : "the room's") + " objects reach " + full);
        }
        mine.objects += 1;
        mine.bytes += buffer.size();
        r.cached.objects += 1;
        r.cached.bytes += buffer.size();
        r.objects[m.viewId] = ObjectInfo{owner};
        r.cache.push_back(CachedCreation{m.viewId, owner, buffer});
        SendBytesToRoom(r, buffer, p.actor);
    }
    void Handle(Peer& p, Destroy& m) {
        if (!p.room) return;
        Room& r = *p.room;
        auto it = r.objects.find(m.viewId);
        if (it == r.objects.end()) return;
        if (it->second.owner != p.actor && !(it->second.owner == 0 && r.master == p.actor)) {
            return Drop(p, "actor " + std::to_string(p.actor) + " may not destroy view " +
                               std::to_string(m.viewId));
        }
        r.objects.erase(it);
        r.Uncache(m.viewId);
        SendToRoom(r, DestroyEvent{m.viewId}, p.actor);
    }
    void Handle(Peer& p, LoadLevel& m) {
        if (!p.room) return;
        Room& r = *p.room;
        if (r.master != p.actor) {
            return Drop(p, "actor " + std::to_string(p.actor) + " is not master: level not loaded");
        }
        r.level = m.scene;
        // A level load destroys the scene's objects everywhere: late joiners must not get them.
        r.ClearCache();
        // The ids are free again after this, so objects created in the new level may reuse them.
        r.objects.clear();
        SendToRoom(r, LevelEvent{m.scene}, p.actor);
    }
    void Handle(Peer& p, Serialize& m) {
        if (!p.room) return;
        Room& r = *p.room;
        // Entries for views the sender does not control are taken out one by one and the rest
        // still go; a view may have been destroyed or changed hands while the update was on its
        // way.
        std::erase_if(m.entries,
                      [&](const SerializeEntry& e) { return !CanControl(r, p.actor, e.viewId); });
        if (m.entries.empty()) return;
        if (!Pack(SerializeEvent{p.actor, m.timeMs, std::move(m.entries)})) {
            return Drop(p, "actor " + std::to_string(p.actor) + " in " + r.name +
                               ": state update too big to relay");
        }
        // The first byte is the opcode; it is left out because RelayStates joins many bodies under
        // one SerializeEvents header.
        r.pendingStates.emplace_back(p.actor,
                                     std::vector<uint8_t>(buffer.begin() + 1, buffer.end()));
        r.pendingStateBytes += buffer.size();
        if (r.pendingStateBytes > kMaxPendingStateBytes) RelayStates(r);
    }
    // What the room's members sent since the last relay, to each member but its sender: as few
    // SerializeEvents messages as fit one datagram each.
    void RelayStates(Room& r) {
        if (r.pendingStates.empty()) return;
        for (auto& a : r.actors) {
            if (a.inactive) continue;  // nothing goes to a dropped player
            buffer.clear();
            uint8_t count = 0;
            // Sends the batch gathered so far and starts over; the count byte at index 1 is filled
            // in only now that it is known.
            auto send = [&] {
                if (count == 0) return;
                buffer[1] = count;
                out.Send(a.peer, buffer, Channel::Unreliable);
                buffer.clear();
                count = 0;
            };
            for (auto& [sender, body] : r.pendingStates) {
                if (sender == a.number) continue;
                // With bodies of 500, 500 and 300 bytes, the first two make 1002 with the 2-byte
                // header; the third would make 1302, over 1100, so it starts a new message. A body
                // over the limit by itself goes out alone.
                if (count > 0 && (buffer.size() + body.size() > kStateBatchBytes ||
                                  count == kMaxSerializeSenders))
                    send();
                if (count == 0) buffer = {OpcodeOf(SerializeEvents{}), 0};
                buffer.insert(buffer.end(), body.begin(), body.end());
                ++count;
            }
            send();
        }
        // Cleared after the loop, because each member's batches are built from the same list.
        r.pendingStates.clear();
        r.pendingStateBytes = 0;
    }
    void Handle(Peer& p, Ping& m, double now) { Send(p.id, Pong{m.clientTimeMs, Millis(now)}); }

    void Dispatch(Peer& p, Message& message, double now) {
        uint8_t code = OpcodeOf(message);
        if (code >= kFirstServerOpcode) {
            return ClosePeer(p, RefuseCode::MalformedMessage,
                             std::string("unexpected message kind ") + MessageName(message),
                             ServerLogLevel::Warning);
        }
        // Answered before the Hello check, so a peer may ping without being authenticated. It also
        // needs now, which the visit below does not pass on.
        if (auto* ping = std::get_if<Ping>(&message)) return Handle(p, *ping, now);
        if (!p.authenticated && !std::holds_alternative<Hello>(message)) {
            return ClosePeer(p, RefuseCode::NotAuthenticated,
                             std::string(MessageName(message)) + " before Hello",
                             ServerLogLevel::Warning);
        }
        // The message's type picks the Handle overload at compile time; a kind without one is
        // ignored. A handler may close the peer, so p must not be used after this.
        std::visit(
            [&](auto& m) {
                using M = std::remove_cvref_t<decltype(m)>;
                if constexpr (std::is_same_v<M, std::monostate> || std::is_same_v<M, Ping>) {
                } else if constexpr (requires { Handle(p, m); }) {
                    Handle(p, m);
                }
            },
            message);
    }
};

ServerLogic::ServerLogic(ServerConfig config, ServerOutput& output)
    : impl_(std::make_unique<Impl>(std::move(config), output)) {}
ServerLogic::~ServerLogic() = default;

const ServerConfig& ServerLogic::config() const {
    return impl_->config;
}

void ServerLogic::OnPeerConnected(PeerId peer, double now) {
    Peer p;
    p.id = peer;
    p.connectedAt = now;
    p.messages.Reset(impl_->config.messagesPerSecond, impl_->config.messageBurst, now);
    p.bytes.Reset(impl_->config.bytesPerSecond, impl_->config.byteBurst, now);
    p.entries.Reset(impl_->config.roomEntriesPerSecond, impl_->config.roomEntryBurst, now);
    p.logs.Reset(impl_->config.peerLogsPerSecond, impl_->config.peerLogBurst, now);
    impl_->now = now;
    impl_->peers[peer] = std::move(p);
}

void ServerLogic::OnPeerDisconnected(PeerId peer) {
    auto it = impl_->peers.find(peer);
    // No time comes with this call: a grace that starts here counts from the clock of the latest
    // connect, packet or tick.
    if (it != impl_->peers.end()) impl_->Forget(it->second, true);
}

void ServerLogic::OnPacket(PeerId peer, std::span<const uint8_t> bytes, double now) {
    auto it = impl_->peers.find(peer);
    if (it == impl_->peers.end()) return;  // closed already; what it still sends is dropped
    Peer& p = it->second;
    impl_->now = now;
    // Charged before decoding, so a peer over its rate costs no decoding work. The buckets start
    // full at connect, and a packet larger than byteBurst is refused even then.
    if (!p.messages.Take(1, now) || !p.bytes.Take(static_cast<double>(bytes.size()), now)) {
        return impl_->ClosePeer(
            p, RefuseCode::RateLimited,
            "over " + std::to_string(static_cast<int>(impl_->config.messagesPerSecond)) +
                " messages or " + std::to_string(static_cast<int>(impl_->config.bytesPerSecond)) +
                " bytes per second",
            ServerLogLevel::Warning);
    }
    DecodeResult decoded = Decode(bytes);
    if (!decoded.message) {
        return impl_->ClosePeer(p, RefuseCode::MalformedMessage,
                                "malformed message: " + decoded.error, ServerLogLevel::Warning);
    }
    impl_->Dispatch(p, *decoded.message, now);
}

void ServerLogic::ClosePeer(PeerId peer, RefuseCode code, const std::string& reason) {
    auto it = impl_->peers.find(peer);
    if (it != impl_->peers.end())
        impl_->ClosePeer(it->second, code, reason, ServerLogLevel::Warning);
}

void ServerLogic::Tick(double now) {
    Impl& s = *impl_;
    s.now = now;
    // States go first, then departures, then the lists, so that a push at the end takes in rooms
    // closed by expired places in this same tick.
    for (auto& room : s.rooms)
        s.RelayStates(*room);
    // Hello time-outs need no finer grain than a quarter second; the scan is over every peer.
    if (now - s.lastTimeoutScan >= 0.25) {
        s.lastTimeoutScan = now;
        s.ScanTimeouts(now);
        s.ExpireInactive();
    }
    s.PushLists(now);
}

void ServerLogic::Impl::ScanTimeouts(double now) {
    Impl& s = *this;
    // Collected first, since ClosePeer erases from the map this loop walks.
    std::vector<PeerId> late;
    for (auto& [id, p] : s.peers)
        if (!p.authenticated && now - p.connectedAt > s.config.helloTimeout) late.push_back(id);
    for (PeerId id : late)
        s.ClosePeer(s.peers[id], RefuseCode::NotAuthenticated, "no Hello in time",
                    ServerLogLevel::Info);
}

void ServerLogic::Impl::PushLists(double now) {
    Impl& s = *this;
    // A change inside the interval keeps its flag and goes out with the first tick after it: with
    // an interval of 1 s, a push at 10.0 and a change at 10.3, the next list is sent at 11.0 or
    // just after.
    if (s.listDirty && now - s.lastListPush >= s.config.roomListInterval) {
        s.listDirty = false;
        s.lastListPush = now;
        RoomList list = s.BuildList();
        // One encoding serves all lobby peers; the reference into the shared buffer holds because
        // the loop packs nothing.
        const auto& bytes = s.Bytes(list);
        for (auto& [id, p] : s.peers)
            if (p.inLobby) s.out.Send(id, bytes, Channel::Reliable);
    }
    if (s.statsDirty && now - s.lastStatsPush >= s.config.statsInterval) {
        s.statsDirty = false;
        s.lastStatsPush = now;
        AppStats stats = s.ComputeStats();
        // The flag says only that something may have changed; a join and a leave that cancel out
        // give equal counts and send nothing.
        if (!(stats.players == s.lastStats.players &&
              stats.playersInRooms == s.lastStats.playersInRooms &&
              stats.rooms == s.lastStats.rooms)) {
            s.lastStats = stats;
            const auto& bytes = s.Bytes(stats);
            for (auto& [id, p] : s.peers)
                if (p.authenticated) s.out.Send(id, bytes, Channel::Reliable);
        }
    }
}

AppStats ServerLogic::Stats() const {
    return impl_->ComputeStats();
}

std::vector<RoomSummary> ServerLogic::RoomSummaries() const {
    std::vector<RoomSummary> out;
    for (auto& r : impl_->rooms) {
        RoomSummary s;
        s.entry.name = r->name;
        s.entry.playerCount = static_cast<uint8_t>(r->actors.size());
        s.entry.maxPlayers = r->options.maxPlayers;
        s.entry.isOpen = r->options.isOpen;
        for (auto& key : r->options.lobbyKeys)
            if (auto it = r->properties.find(key); it != r->properties.end())
                s.entry.lobbyProperties.insert(*it);
        s.isVisible = r->options.isVisible;
        // Capacity turns a maxPlayers of 0 into the real limit, so readers need not know that
        // rule; entry.maxPlayers keeps the raw setting.
        s.capacity = static_cast<uint8_t>(r->Capacity());
        out.push_back(std::move(s));
    }
    return out;
}

// Marks the list and the counts as due; a later Tick pushes them once their intervals have passed.
// Needed when rooms change in other processes, where no handler here sets the flags.
void ServerLogic::RoomsChanged() {
    impl_->listDirty = impl_->statsDirty = true;
}

std::vector<std::string> ServerLogic::RoomNames() const {
    std::vector<std::string> names;
    for (auto& r : impl_->rooms)
        names.push_back(r->name);
    return names;
}

}  // namespace arena::net
