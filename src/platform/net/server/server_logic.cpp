#include "platform/net/server/server_logic.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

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

struct TokenBucket {
    double tokens = 0, rate = 0, burst = 0, last = 0;
    void Reset(double r, double b, double now) {
        rate = r;
        burst = b;
        tokens = b;
        last = now;
    }
    bool Take(double amount, double now) {
        if (now > last) {
            tokens = std::min(burst, tokens + (now - last) * rate);
            last = now;
        }
        if (tokens < amount) return false;
        tokens -= amount;
        return true;
    }
};

struct Room;

struct Peer {
    PeerId id = 0;
    bool authenticated = false;
    bool inLobby = false;
    double connectedAt = 0;
    std::string nickname, userId;
    Room* room = nullptr;
    int32_t actor = 0;
    TokenBucket messages, bytes;
};

struct Actor {
    int32_t number = 0;
    PeerId peer = 0;
    std::string nickname, userId;
    Properties properties;
};

struct ObjectInfo {
    int32_t owner = 0;  // 0: the room
};

struct Room {
    std::string name;
    RoomOptions options;  // initialProperties unused after creation
    Properties properties;
    std::vector<Actor> actors;  // join order
    int32_t master = 0;
    int32_t nextActor = 1;
    std::string level;
    std::vector<InstantiateEvent> cache;  // creation order
    std::unordered_map<int32_t, ObjectInfo> objects;

    Actor* Find(int32_t actor) {
        for (auto& a : actors)
            if (a.number == actor) return &a;
        return nullptr;
    }
    size_t Capacity() const {
        return options.maxPlayers == 0 ? kMaxPlayersPerRoom : options.maxPlayers;
    }
    bool IsFull() const { return actors.size() >= Capacity(); }
};

uint32_t Millis(double seconds) {
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds * 1000.0));
}

}  // namespace

struct ServerLogic::Impl {
    ServerConfig config;
    ServerOutput& out;
    std::unordered_map<PeerId, Peer> peers;
    std::vector<std::unique_ptr<Room>> rooms;  // creation order
    uint64_t roomCounter = 0, userCounter = 0;
    bool listDirty = false, statsDirty = false;
    double lastListPush = -1e9, lastStatsPush = -1e9, lastTimeoutScan = -1e9;
    AppStats lastStats;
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

    // ---- sending ----
    const std::vector<uint8_t>& Bytes(const Message& m) {
        buffer.clear();
        if (!Encode(m, buffer))
            Log(ServerLogLevel::Error, std::string("could not encode ") + MessageName(m));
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
        targets.clear();
        for (auto& a : room.actors)
            if (a.number != except) targets.push_back(a.peer);
        out.SendToMany(targets, b, ch);
    }
    void Fail(Peer& p, Operation op, ErrorCode code, std::string message) {
        Log(ServerLogLevel::Debug, "peer " + std::to_string(p.id) + ": " + message);
        Send(p.id, OperationFailed{op, code, std::move(message)});
    }

    // Drops the peer for a reason: tells it why, closes it, and removes it from its room so the
    // others carry on at once.
    void ClosePeer(Peer& p, RefuseCode code, const std::string& reason, ServerLogLevel level) {
        Log(level,
            "peer " + std::to_string(p.id) + " closed (" + RefuseCodeName(code) + "): " + reason);
        Send(p.id, Refused{code, reason.substr(0, kMaxTextBytes)});
        PeerId id = p.id;
        Forget(p);
        out.Close(id, code);
    }
    void Forget(Peer& p) {
        if (p.room) RemoveFromRoom(p, false);
        if (p.authenticated || p.inLobby) statsDirty = true;
        peers.erase(p.id);
    }

    // ---- lobby ----
    RoomList BuildList() const {
        RoomList list;
        for (auto& r : rooms) {
            if (!r->options.isVisible) continue;
            if (list.rooms.size() >= kMaxRoomListCount) break;
            RoomListEntry e;
            e.name = r->name;
            e.playerCount = static_cast<uint8_t>(r->actors.size());
            e.maxPlayers = r->options.maxPlayers;
            e.isOpen = r->options.isOpen;
            for (auto& key : r->options.lobbyKeys) {
                auto it = r->properties.find(key);
                if (it != r->properties.end()) e.lobbyProperties[key] = it->second;
            }
            list.rooms.push_back(std::move(e));
        }
        return list;
    }
    AppStats ComputeStats() const {
        AppStats s;
        for (auto& [id, p] : peers) {
            if (!p.authenticated) continue;
            ++s.players;
            if (p.room) ++s.playersInRooms;
        }
        s.playersOnMaster = s.players - s.playersInRooms;
        s.rooms = static_cast<int32_t>(rooms.size());
        return s;
    }

    // ---- rooms ----
    std::string UniqueRoomName() {
        for (;;) {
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
        PlayerInfo info{a.number, a.nickname, "", a.properties};
        if (room.options.publishUserId || forSelf) info.userId = a.userId;
        return info;
    }

    void EnterRoom(Peer& p, Room& room, bool created) {
        if (p.inLobby) p.inLobby = false;
        Actor a;
        a.number = room.nextActor++;
        a.peer = p.id;
        a.nickname = p.nickname;
        a.userId = p.userId;
        room.actors.push_back(a);
        if (room.master == 0) room.master = a.number;
        p.room = &room;
        p.actor = a.number;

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
        Send(p.id, joined);
        for (auto& cached : room.cache)
            Send(p.id, cached);
        SendToRoom(room, PlayerJoined{Info(room, room.actors.back(), false)}, a.number);
        Log(ServerLogLevel::Debug, "peer " + std::to_string(p.id) + " joined room " + room.name +
                                       " as actor " + std::to_string(a.number));
        listDirty = statsDirty = true;
    }

    void RemoveFromRoom(Peer& p, bool tellLeaver) {
        Room& room = *p.room;
        int32_t actor = p.actor;
        p.room = nullptr;
        p.actor = 0;
        room.actors.erase(std::remove_if(room.actors.begin(), room.actors.end(),
                                         [&](const Actor& a) { return a.number == actor; }),
                          room.actors.end());
        // The leaver's own objects go for everybody; the room's objects stay.
        std::vector<int32_t> gone;
        for (auto& [id, info] : room.objects)
            if (info.owner == actor) gone.push_back(id);
        std::sort(gone.begin(), gone.end());
        for (int32_t id : gone) {
            room.objects.erase(id);
            std::erase_if(room.cache, [&](const InstantiateEvent& e) { return e.viewId == id; });
            SendToRoom(room, DestroyEvent{id});
        }
        if (tellLeaver) Send(p.id, LeftRoom{});
        listDirty = statsDirty = true;
        if (room.actors.empty()) {
            Log(ServerLogLevel::Debug, "room " + room.name + " closed (empty)");
            std::erase_if(rooms, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
            return;
        }
        SendToRoom(room, PlayerLeft{actor});
        if (room.master == actor) {
            // The next actor after the one leaving, in actor order, wrapping to the lowest.
            int32_t next = 0;
            int32_t lowest = room.actors.front().number;
            for (auto& a : room.actors) {
                lowest = std::min(lowest, a.number);
                if (a.number > actor && (next == 0 || a.number < next)) next = a.number;
            }
            room.master = next ? next : lowest;
            SendToRoom(room, MasterChanged{room.master});
        }
    }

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
    void Handle(Peer& p, CreateRoom& m) {
        if (p.room)
            return Fail(p, Operation::CreateRoom, ErrorCode::InvalidOperation, "already in a room");
        if (!m.name.empty() && FindRoom(m.name)) {
            return Fail(p, Operation::CreateRoom, ErrorCode::RoomNameTaken,
                        "a room named \"" + m.name + "\" already exists");
        }
        auto room = std::make_unique<Room>();
        room->name = m.name.empty() ? UniqueRoomName() : m.name;
        room->options = std::move(m.options);
        MergeProperties(room->properties, room->options.initialProperties);
        room->options.initialProperties.clear();
        Room& r = *room;
        rooms.push_back(std::move(room));
        Log(ServerLogLevel::Debug, "room " + r.name + " created by peer " + std::to_string(p.id));
        EnterRoom(p, r, true);
    }
    ErrorCode CanJoin(Room& r, std::string& why) {
        if (!r.options.isOpen) {
            why = "room \"" + r.name + "\" is closed";
            return ErrorCode::RoomClosed;
        }
        if (r.IsFull()) {
            why = "room \"" + r.name + "\" is full (" + std::to_string(r.Capacity()) + " players)";
            return ErrorCode::RoomFull;
        }
        if (r.nextActor > kMaxActorNumber) {
            why = "room \"" + r.name + "\" takes no more players";
            return ErrorCode::RoomClosed;
        }
        return ErrorCode::Ok;
    }
    void Handle(Peer& p, JoinRoom& m) {
        if (p.room)
            return Fail(p, Operation::JoinRoom, ErrorCode::InvalidOperation, "already in a room");
        Room* r = FindRoom(m.name);
        if (!r)
            return Fail(p, Operation::JoinRoom, ErrorCode::RoomNotFound,
                        "no room named \"" + m.name + "\"");
        std::string why;
        if (ErrorCode code = CanJoin(*r, why); code != ErrorCode::Ok)
            return Fail(p, Operation::JoinRoom, code, why);
        EnterRoom(p, *r, false);
    }
    void Handle(Peer& p, JoinRandomRoom& m) {
        if (p.room)
            return Fail(p, Operation::JoinRandomRoom, ErrorCode::InvalidOperation,
                        "already in a room");
        // The oldest matching room first, so rooms fill up before new ones are used.
        for (auto& r : rooms) {
            std::string why;
            if (!r->options.isVisible || CanJoin(*r, why) != ErrorCode::Ok) continue;
            if (m.maxPlayers != 0 && r->options.maxPlayers != m.maxPlayers) continue;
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
        MergeProperties(r.properties, m.properties);
        for (auto& [key, value] : m.properties) {
            if (std::find(r.options.lobbyKeys.begin(), r.options.lobbyKeys.end(), key) !=
                r.options.lobbyKeys.end())
                listDirty = true;
        }
        SendToRoom(r, RoomPropertiesChanged{p.actor, std::move(m.properties)});
    }
    void Handle(Peer& p, SetPlayerProperties& m) {
        if (!p.room) return;
        Room& r = *p.room;
        Actor* target = r.Find(m.actor);
        if (!target) return;
        if (m.actor != p.actor && r.master != p.actor) {
            Log(ServerLogLevel::Warning,
                "peer " + std::to_string(p.id) + " (actor " + std::to_string(p.actor) +
                    ") may not set properties of actor " + std::to_string(m.actor));
            return;
        }
        MergeProperties(target->properties, m.properties);
        SendToRoom(r, PlayerPropertiesChanged{p.actor, m.actor, std::move(m.properties)});
    }
    void Handle(Peer& p, SetNickname& m) {
        p.nickname = m.nickname;
        if (!p.room) return;
        if (Actor* a = p.room->Find(p.actor)) a->nickname = m.nickname;
        SendToRoom(*p.room, NicknameChanged{p.actor, m.nickname});
    }
    void Handle(Peer& p, SetRoomOptions& m) {
        if (!p.room) return;
        Room& r = *p.room;
        if (r.master != p.actor) {
            Log(ServerLogLevel::Warning, "actor " + std::to_string(p.actor) + " is not master of " +
                                             r.name + ": room options not changed");
            return;
        }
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
        if (r.master != p.actor || !r.Find(m.actor) || m.actor == r.master) return;
        r.master = m.actor;
        SendToRoom(r, MasterChanged{r.master});
    }
    void Handle(Peer& p, Rpc& m) {
        if (!p.room) return;
        Room& r = *p.room;
        RpcEvent e{p.actor, m.viewId, std::move(m.method), std::move(m.args)};
        switch (m.target) {
            case RpcTarget::All:
                SendToRoom(r, e);
                break;
            case RpcTarget::Others:
                SendToRoom(r, e, p.actor);
                break;
            case RpcTarget::MasterClient:
                if (Actor* a = r.Find(r.master)) Send(a->peer, e);
                break;
            case RpcTarget::Actor:
                if (Actor* a = r.Find(m.targetActor)) Send(a->peer, e);
                break;
        }
    }
    void Handle(Peer& p, Instantiate& m) {
        if (!p.room) return;
        Room& r = *p.room;
        std::string refusal;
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
            Log(ServerLogLevel::Warning, "actor " + std::to_string(p.actor) + " in " + r.name +
                                             ": creation refused: " + refusal);
            return;
        }
        InstantiateEvent e{m.roomOwned ? 0 : p.actor, p.actor,    m.viewId,
                           std::move(m.templateName), m.position, m.rotation,
                           std::move(m.data)};
        r.objects[m.viewId] = ObjectInfo{e.owner};
        r.cache.push_back(e);
        SendToRoom(r, e, p.actor);
    }
    void Handle(Peer& p, Destroy& m) {
        if (!p.room) return;
        Room& r = *p.room;
        auto it = r.objects.find(m.viewId);
        if (it == r.objects.end()) return;
        if (it->second.owner != p.actor && !(it->second.owner == 0 && r.master == p.actor)) {
            Log(ServerLogLevel::Warning, "actor " + std::to_string(p.actor) +
                                             " may not destroy view " + std::to_string(m.viewId));
            return;
        }
        r.objects.erase(it);
        std::erase_if(r.cache, [&](const InstantiateEvent& e) { return e.viewId == m.viewId; });
        SendToRoom(r, DestroyEvent{m.viewId}, p.actor);
    }
    void Handle(Peer& p, LoadLevel& m) {
        if (!p.room) return;
        Room& r = *p.room;
        if (r.master != p.actor) {
            Log(ServerLogLevel::Warning,
                "actor " + std::to_string(p.actor) + " is not master: level not loaded");
            return;
        }
        r.level = m.scene;
        // A level load destroys the scene's objects everywhere: late joiners must not get them.
        r.cache.clear();
        r.objects.clear();
        SendToRoom(r, LevelEvent{m.scene}, p.actor);
    }
    void Handle(Peer& p, Serialize& m) {
        if (!p.room) return;
        Room& r = *p.room;
        std::erase_if(m.entries,
                      [&](const SerializeEntry& e) { return !CanControl(r, p.actor, e.viewId); });
        if (m.entries.empty()) return;
        SendToRoom(r, SerializeEvent{p.actor, m.timeMs, std::move(m.entries)}, p.actor,
                   Channel::Unreliable);
    }
    void Handle(Peer& p, Ping& m, double now) { Send(p.id, Pong{m.clientTimeMs, Millis(now)}); }

    void Dispatch(Peer& p, Message& message, double now) {
        uint8_t code = OpcodeOf(message);
        if (code >= kFirstServerOpcode) {
            return ClosePeer(p, RefuseCode::MalformedMessage,
                             std::string("unexpected message kind ") + MessageName(message),
                             ServerLogLevel::Warning);
        }
        if (auto* ping = std::get_if<Ping>(&message)) return Handle(p, *ping, now);
        if (!p.authenticated && !std::holds_alternative<Hello>(message)) {
            return ClosePeer(p, RefuseCode::NotAuthenticated,
                             std::string(MessageName(message)) + " before Hello",
                             ServerLogLevel::Warning);
        }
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
    impl_->peers[peer] = std::move(p);
}

void ServerLogic::OnPeerDisconnected(PeerId peer) {
    auto it = impl_->peers.find(peer);
    if (it != impl_->peers.end()) impl_->Forget(it->second);
}

void ServerLogic::OnPacket(PeerId peer, std::span<const uint8_t> bytes, double now) {
    auto it = impl_->peers.find(peer);
    if (it == impl_->peers.end()) return;  // closed already; what it still sends is dropped
    Peer& p = it->second;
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

void ServerLogic::Tick(double now) {
    Impl& s = *impl_;
    // Hello time-outs need no finer grain than a quarter second; the scan is over every peer.
    if (now - s.lastTimeoutScan >= 0.25) {
        s.lastTimeoutScan = now;
        s.ScanTimeouts(now);
    }
    s.PushLists(now);
}

void ServerLogic::Impl::ScanTimeouts(double now) {
    Impl& s = *this;
    std::vector<PeerId> late;
    for (auto& [id, p] : s.peers)
        if (!p.authenticated && now - p.connectedAt > s.config.helloTimeout) late.push_back(id);
    for (PeerId id : late)
        s.ClosePeer(s.peers[id], RefuseCode::NotAuthenticated, "no Hello in time",
                    ServerLogLevel::Info);
}

void ServerLogic::Impl::PushLists(double now) {
    Impl& s = *this;
    if (s.listDirty && now - s.lastListPush >= s.config.roomListInterval) {
        s.listDirty = false;
        s.lastListPush = now;
        RoomList list = s.BuildList();
        const auto& bytes = s.Bytes(list);
        for (auto& [id, p] : s.peers)
            if (p.inLobby) s.out.Send(id, bytes, Channel::Reliable);
    }
    if (s.statsDirty && now - s.lastStatsPush >= s.config.statsInterval) {
        s.statsDirty = false;
        s.lastStatsPush = now;
        AppStats stats = s.ComputeStats();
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

std::vector<std::string> ServerLogic::RoomNames() const {
    std::vector<std::string> names;
    for (auto& r : impl_->rooms)
        names.push_back(r->name);
    return names;
}

}  // namespace arena::net
