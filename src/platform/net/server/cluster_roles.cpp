/*
 * Turns entry requests into tickets on the master's side and redeems them on the room process's
 * side, with Redis as the place where both meet. Route reads the directory, picks a process or a
 * room and calls Admit, whose script takes the place and stores the ticket; Redeem later consumes
 * that ticket, and Entered and Beat write the resulting room back. Lists come from a cached
 * snapshot that change notices mark stale and Refresh rereads. Both roles work with the time of
 * the last Tick (now_), and a room process reports nothing until Attach has given it its logic.
 */
#include "platform/net/server/cluster_roles.h"

#include <algorithm>
#include <chrono>

namespace arena::net {

namespace {

// Wall-clock rather than steady time, because the stamps of several room processes are compared
// with each other: they become the scores that order the region's rooms in one sorted set.
int64_t WallMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Without a log callback the line goes to stderr; calling an empty std::function would throw.
void LogTo(const ClusterSettings& s, ServerLogLevel level, const std::string& line) {
    if (s.log) {
        s.log(level, line);
    } else {
        std::fprintf(stderr, "[arena-server] %s: %s\n", ServerLogLevelName(level), line.c_str());
    }
}

RedisLink::Log LinkLog(const ClusterSettings& s) {
    // Captures the settings by value, so the callback a link holds does not depend on the lifetime
    // of the caller's object.
    return [s](bool warning, const std::string& line) {
        LogTo(s, warning ? ServerLogLevel::Warning : ServerLogLevel::Info, line);
    };
}

// Connects once at start-up; a role does not start without its directory.
bool Reachable(RedisLink& link, double now, std::string* error) {
    // The connection from Open is a trial that supplies the reason in `why` and is not kept;
    // link.Get then opens the link's own. If just that second step fails, `why` can be empty and
    // the message says "no connection".
    std::string why;
    if (RedisConnection::Open(link.endpoint(), &why) && link.Get(now)) return true;
    if (error)
        *error = "cannot use Redis at " + link.endpoint().Name() + ": " +
                 (why.empty() ? "no connection" : why);
    return false;
}

// A subset test: expected {mode: a} matches a lobby with {mode: a, map: b}, but {mode: a, map: c}
// does not. Extra lobby properties are ignored, and an empty `expected` matches every room.
bool Matches(const Properties& expected, const Properties& lobby) {
    return std::all_of(expected.begin(), expected.end(), [&](const auto& kv) {
        auto it = lobby.find(kv.first);
        return it != lobby.end() && it->second == kv.second;
    });
}

}  // namespace

// ---- master ----

MasterRole::MasterRole(ClusterSettings settings)
    : settings_(std::move(settings)),
      keys_(settings_.region),
      redis_(settings_.redis, "master", LinkLog(settings_)),
      changes_(settings_.redis, "master (change notices)", LinkLog(settings_)) {}
MasterRole::~MasterRole() = default;

std::unique_ptr<MasterRole> MasterRole::Start(ClusterSettings settings, double now,
                                              std::string* error) {
    std::unique_ptr<MasterRole> role(new MasterRole(std::move(settings)));
    if (!Reachable(role->redis_, now, error)) return nullptr;
    // Has to be set before Subscribe, which passes now_ to both links.
    role->now_ = now;
    role->Subscribe();
    return role;
}

void MasterRole::Log(ServerLogLevel level, const std::string& line) const {
    LogTo(settings_, level, line);
}

// Change notices: the room processes' own, and Redis's when a process or room key expires.
void MasterRole::Subscribe() {
    bool opened = false;
    // Notices have a link of their own because a subscribed Redis connection cannot also be used
    // for ordinary commands.
    RedisConnection* c = changes_.Get(now_, &opened);
    // A subscription belongs to one connection, so the rest runs once per newly opened connection
    // and is skipped on the ticks in between.
    if (!c || !opened) return;
    // The notice link has just got through, so the command link need not sit out its back-off
    // before the CONFIG calls below.
    redis_.RetryNow();
    // Expiry notices are off by default in Redis; switched on here when the server allows it.
    RedisReply reply;
    if (redis_.Run(now_, {"CONFIG", "GET", "notify-keyspace-events"}, reply) &&
        reply.type == RedisReply::Type::Array && reply.elements.size() == 2) {
        // CONFIG GET answers with a name and value pair; the second element is the current flag
        // string.
        std::string flags = reply.elements[1].text;
        // E turns on key-event channels and x expiry events; A is Redis's alias for a group of
        // classes that includes x. CONFIG SET replaces the whole value, so missing letters are
        // appended to what is there: "Kg" becomes "KgEx", while "EA" is left alone.
        bool hasKeyEvents = flags.find('E') != std::string::npos;
        bool hasExpired =
            flags.find('x') != std::string::npos || flags.find('A') != std::string::npos;
        if (!hasKeyEvents || !hasExpired) {
            if (!hasKeyEvents) flags += 'E';
            if (!hasExpired) flags += 'x';
            redis_.Run(now_, {"CONFIG", "SET", "notify-keyspace-events", flags}, reply);
        }
    }
    // `reply` holds whichever CONFIG command answered last, so a refusal of either the read or the
    // write is reported here. The role carries on regardless, since the room processes' own
    // notices do not depend on this setting.
    if (reply.IsError())
        Log(ServerLogLevel::Warning,
            "Redis refuses to notify expired keys (" + reply.text +
                "): start it with --notify-keyspace-events Ex, or rooms of a room process that "
                "dies stay listed until the next change");
    std::string error;
    if (!c->Send({"SUBSCRIBE", keys_.Changes(), kExpiredKeysChannel}, &error)) changes_.Drop(error);
    // Notices sent while there was no subscription are lost, so the snapshot has to be read again
    // after each new one.
    stale_ = true;
}

void MasterRole::Tick(double now) {
    now_ = now;
    // Command link first: when it comes back, the snapshot may be out of date, and the notice link
    // is told to retry at once so that Subscribe below can reopen it.
    if (!redis_.Up()) {
        bool opened = false;
        redis_.Get(now, &opened);
        if (opened) {
            stale_ = true;
            changes_.RetryNow();
        }
    }
    Subscribe();
    RedisConnection* c = changes_.Get(now);
    if (!c) return;
    std::vector<RedisReply> arrived;
    std::string error;
    // A failed poll drops the connection; a later Tick reopens it through Subscribe, which also
    // marks the snapshot stale to cover the gap.
    if (!c->Poll(arrived, &error)) return changes_.Drop(error);
    for (const RedisReply& m : arrived) {
        // ["message", channel, payload]
        if (m.type != RedisReply::Type::Array || m.elements.size() != 3 ||
            m.elements[0].text != "message")
            continue;
        // Subscription confirmations were skipped above, as their first element is not "message".
        // The expiry channel reports other keys too, such as unused tickets, so the payload (the
        // key's name) goes through IsListed before it counts as a change.
        const std::string& channel = m.elements[1].text;
        if (channel == keys_.Changes() ||
            (channel == kExpiredKeysChannel && keys_.IsListed(m.elements[2].text)))
            stale_ = true;
    }
    // stale_ is cleared by a successful Refresh and by nothing else, so the logic is told again on
    // each tick that gets this far until someone reads the list.
    if (stale_ && logic_) logic_->RoomsChanged();
}

void MasterRole::Refresh() {
    // At most a few reads a second, however many ask: places are taken in Redis, so a slightly
    // older list only ever offers a room that turns out full.
    if (!stale_ || now_ - lastRefresh_ < 0.25) return;
    // Read into a local, so a failed read leaves the previous snapshot in use. It also leaves
    // stale_ and lastRefresh_ untouched, and the next call tries again. After a good read at 10.0
    // s, a call at 10.1 s still gets that snapshot, and one at 10.25 s may read anew.
    DirectorySnapshot snapshot;
    if (!ReadDirectory(redis_, now_, keys_, snapshot)) return;
    snapshot_ = std::move(snapshot);
    stale_ = false;
    lastRefresh_ = now_;
}

RoomList MasterRole::List() {
    Refresh();
    return ListOf(snapshot_);
}

// Counts from the snapshot as it stands, without a refresh, and includes hidden rooms. Player
// numbers are added to what the caller already counted, while the room number is overwritten.
void MasterRole::AddRoomStats(AppStats& stats) {
    int32_t inRooms = 0;
    for (const RoomRecord& r : snapshot_.rooms)
        inRooms += r.entry.playerCount;
    stats.playersInRooms += inRooms;
    stats.players += inRooms;
    stats.rooms = static_cast<int32_t>(snapshot_.rooms.size());
}

OperationFailed MasterRole::Unreachable(Operation op) const {
    return OperationFailed{op, ErrorCode::InvalidOperation,
                           "the room directory is unreachable: try again shortly"};
}

std::variant<RoomRoute, OperationFailed> MasterRole::Route(const Message& request,
                                                           const std::string& userId) {
    // Create and join lead to Admit and a ticket. A rejoin goes to Locate, which takes no place
    // and needs no user id.
    if (auto* m = std::get_if<CreateRoom>(&request)) return Create(*m, userId);
    if (auto* m = std::get_if<JoinRoom>(&request)) return Join(*m, userId);
    if (auto* m = std::get_if<JoinRandomRoom>(&request)) return JoinRandom(*m, userId);
    if (auto* m = std::get_if<RejoinRoom>(&request)) return Locate(*m);
    return OperationFailed{Operation::Other, ErrorCode::InvalidOperation, "not an entry"};
}

std::variant<RoomRoute, OperationFailed> MasterRole::Create(const CreateRoom& m,
                                                            const std::string& userId) {
    const Operation op = Operation::CreateRoom;
    std::vector<ProcessRecord> processes;
    if (!ReadProcesses(redis_, now_, keys_, processes)) return Unreachable(op);
    // Fewest players first, then fewest rooms, then the id as a tie-break. Admit raises the chosen
    // process's player count in Redis, so with two idle processes, a second create before the next
    // heartbeat sees 1 against 0 and goes to the other one.
    auto least = std::min_element(
        processes.begin(), processes.end(), [](const ProcessRecord& a, const ProcessRecord& b) {
            return std::tie(a.players, a.rooms, a.id) < std::tie(b.players, b.rooms, b.id);
        });
    if (least == processes.end())
        return OperationFailed{op, ErrorCode::InvalidOperation,
                               "no room process is up in region " + settings_.region};
    // Zero in the options means the largest room. The value passed on must be above zero, because
    // Admit takes capacity > 0 as the sign of a create.
    const int64_t capacity = m.options.maxPlayers == 0 ? kMaxPlayersPerRoom : m.options.maxPlayers;
    // A room without a title gets one, unique in the region: random, and checked.
    const int tries = m.name.empty() ? 8 : 1;
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Works on a copy, because the chosen name has to travel inside the ticket while m.name
        // stays empty to mark the title as generated.
        CreateRoom create = m;
        if (create.name.empty()) create.name = "room-" + NewTicket().substr(0, 10);
        // The name is held (with the creator's place) until the room process reports the room.
        Admission a = Admit(op, create.name, least->id, userId, create, capacity);
        if (a.outcome == EntryOutcome::Admitted) return a.route;
        if (a.outcome == EntryOutcome::ProcessGone)
            return OperationFailed{op, ErrorCode::InvalidOperation,
                                   "the room process went away: try again shortly"};
        // The script's create branch has no other refusals, so what is left here means that no
        // usable answer came back.
        if (a.outcome != EntryOutcome::NameTaken) return Unreachable(op);
        // A name the player asked for is final, so a clash is reported at once; a generated one
        // goes round again with new random digits, up to 8 attempts.
        if (!m.name.empty())
            return OperationFailed{op, ErrorCode::RoomNameTaken,
                                   "a room named \"" + m.name + "\" already exists"};
    }
    return OperationFailed{op, ErrorCode::InvalidOperation, "no free room name"};
}

std::variant<RoomRoute, OperationFailed> MasterRole::Join(const JoinRoom& m,
                                                          const std::string& userId) {
    const Operation op = Operation::JoinRoom;
    // Read straight from Redis rather than from the snapshot, so a room made a moment ago is found
    // even before the next Refresh.
    auto found = FindRoom(op, m.name);
    if (auto* failed = std::get_if<OperationFailed>(&found)) return std::move(*failed);
    const RoomRecord* room = &std::get<RoomRecord>(found);
    // Checked here because the script looks at the existence of the room and its free places, not
    // at whether it is open.
    if (!room->entry.isOpen)
        return OperationFailed{op, ErrorCode::RoomClosed, "room \"" + m.name + "\" is closed"};
    // No capacity is passed, which selects the script's join branch. The room can still fill up or
    // vanish after the read above, hence the outcomes handled below.
    Admission a = Admit(op, m.name, room->process, userId, m);
    switch (a.outcome) {
        case EntryOutcome::Admitted:
            return a.route;
        case EntryOutcome::RoomFull:
            return OperationFailed{
                op, ErrorCode::RoomFull,
                "room \"" + m.name + "\" is full (" + std::to_string(room->capacity) + " players)"};
        case EntryOutcome::NoRoom:
            return OperationFailed{op, ErrorCode::RoomNotFound, "no room named \"" + m.name + "\""};
        case EntryOutcome::ProcessGone:
            return OperationFailed{op, ErrorCode::RoomNotFound,
                                   "room \"" + m.name + "\" is gone with its room process"};
        default:
            return Unreachable(op);
    }
}

std::variant<RoomRoute, OperationFailed> MasterRole::JoinRandom(const JoinRandomRoom& m,
                                                                const std::string& userId) {
    const Operation op = Operation::JoinRandomRoom;
    Refresh();
    // Refresh returns nothing and may have kept an old snapshot; without this check, an outage
    // would be reported as "no match".
    if (!redis_.Up()) return Unreachable(op);
    // The oldest matching room first, so rooms fill up before new ones are used; the place is
    // taken in Redis, so a room another entry just filled is passed over.
    for (const RoomRecord& r : snapshot_.rooms) {
        // Cheap filters on the cached records, to avoid a Redis round trip for rooms that cannot
        // do. A maxPlayers of 0 in the request accepts rooms of any size.
        if (!r.isVisible || !r.entry.isOpen || r.entry.playerCount >= r.capacity) continue;
        if (m.maxPlayers != 0 && r.entry.maxPlayers != m.maxPlayers) continue;
        if (!Matches(m.expected, r.entry.lobbyProperties)) continue;
        // The ticket carries a plain JoinRoom for the chosen room, since DecodeTicket accepts
        // nothing but creates and joins.
        Admission a = Admit(op, r.entry.name, r.process, userId, JoinRoom{r.entry.name});
        if (a.outcome == EntryOutcome::Admitted) return a.route;
        // Full, vanished or orphaned rooms just move the search on. With no answer from Redis, the
        // remaining rooms would fare no better, so the search stops.
        if (a.outcome == EntryOutcome::NoAnswer) return Unreachable(op);
    }
    return OperationFailed{op, ErrorCode::NoMatchFound, "no open room matches"};
}

std::variant<RoomRecord, OperationFailed> MasterRole::FindRoom(Operation op,
                                                               const std::string& name) {
    // Separates "Redis did not answer" from "there is no such room", which the player should hear
    // as different errors. A name that is reserved but not made yet counts as not found.
    bool failed = false;
    auto room = ReadRoom(redis_, now_, keys_, name, &failed);
    if (failed) return Unreachable(op);
    if (!room)
        return OperationFailed{op, ErrorCode::RoomNotFound, "no room named \"" + name + "\""};
    return std::move(*room);
}

std::variant<RoomRoute, OperationFailed> MasterRole::Locate(const RejoinRoom& m) {
    const Operation op = Operation::RejoinRoom;
    auto found = FindRoom(op, m.roomName);
    if (auto* failed = std::get_if<OperationFailed>(&found)) return std::move(*failed);
    bool failed = false;
    // The address is kept in the process's record, not in the room's. The two keys expire
    // separately, so a room can still be readable when its process is already gone.
    auto process = ReadProcess(redis_, now_, keys_, std::get<RoomRecord>(found).process, &failed);
    if (failed) return Unreachable(op);
    if (!process)
        return OperationFailed{op, ErrorCode::RoomNotFound,
                               "room \"" + m.roomName + "\" is gone with its room process"};
    // No ticket: the place is the room process's to give back, against the player's token.
    return RoomRoute{op, m.roomName, process->address, ""};
}

// Takes a place and stores a ticket in one script call. A capacity above 0 reserves a new room
// name on processId; 0 joins an existing room. The outcome stays NoAnswer unless the reply passes
// the checks below, so callers treat a malformed reply like an outage.
MasterRole::Admission MasterRole::Admit(Operation op, const std::string& room,
                                        const std::string& processId, const std::string& userId,
                                        const Message& request, int64_t capacity) {
    Admission a;
    const std::string ticket = NewTicket();
    const std::string value = EncodeTicket(userId, request);
    // EncodeTicket returns an empty string for a user id that is too long or a request that cannot
    // be encoded; nothing has been written to Redis at this point.
    if (value.empty() || processId.empty()) return a;
    // Redis runs a script without interleaving other commands, so two entries cannot both take the
    // last place. The order of keys and arguments must match KEYS and ARGV in kEntryScript.
    RedisCommand command{"EVAL",
                         kEntryScript,
                         "3",
                         keys_.Room(room),
                         keys_.Process(processId),
                         keys_.Ticket(processId, ticket),
                         value,
                         std::to_string(static_cast<int64_t>(settings_.ticketSeconds * 1000))};
    // The script tells a create by the presence of a third argument. The name is held half as long
    // again as the ticket lives: with ticketSeconds = 10, 15000 ms against 10000 ms, so a ticket
    // redeemed at the last moment still leaves time to report the room.
    if (capacity > 0)
        command.insert(command.end(),
                       {processId, std::to_string(capacity),
                        std::to_string(static_cast<int64_t>(settings_.ticketSeconds * 1500))});
    RedisReply reply;
    if (!redis_.Run(now_, command, reply) || reply.type != RedisReply::Type::Array ||
        reply.elements.empty() || reply.elements[0].type != RedisReply::Type::Integer)
        return a;
    const int64_t code = reply.elements[0].integer;
    // The script's numbers are cast straight to EntryOutcome, so the two must be changed together;
    // values outside the enum's range are dropped before the cast.
    if (code < static_cast<int64_t>(EntryOutcome::NameTaken) ||
        code > static_cast<int64_t>(EntryOutcome::Admitted) ||
        code == static_cast<int64_t>(EntryOutcome::NoAnswer))
        return a;
    if (code == static_cast<int64_t>(EntryOutcome::Admitted)) {
        // The address is the process's own report, read back like any other value.
        if (reply.elements.size() != 2 || !reply.elements[1].IsString() ||
            reply.elements[1].text.empty() || reply.elements[1].text.size() > kMaxTemplateBytes)
            return a;
        a.route = RoomRoute{op, room, reply.elements[1].text, ticket};
    }
    a.outcome = static_cast<EntryOutcome>(code);
    return a;
}

// ---- room process ----

RoomsRole::RoomsRole(RoomsSettings settings)
    : settings_(std::move(settings)),
      keys_(settings_.region),
      redis_(settings_.redis, "room process", LinkLog(settings_)),
      id_(NewProcessId()) {}
RoomsRole::~RoomsRole() = default;

std::unique_ptr<RoomsRole> RoomsRole::Start(RoomsSettings settings, double now,
                                            std::string* error) {
    std::unique_ptr<RoomsRole> role(new RoomsRole(std::move(settings)));
    if (!Reachable(role->redis_, now, error)) return nullptr;
    // Beat is what brings the link back up, so a back-off longer than a heartbeat would delay the
    // first report after an outage. An interval of 0.1 s still gets 0.25 s.
    role->redis_.maxBackoff = std::max(0.25, role->settings_.heartbeatSeconds);
    return role;
}

void RoomsRole::Tick(double now) {
    now_ = now;
    // beatSoon_ shortens the wait to 0.05 s, so several rooms made together share one early
    // heartbeat. lastBeat_ starts far in the past, which makes the first Tick beat at once.
    if (now - lastBeat_ >= settings_.heartbeatSeconds || (beatSoon_ && now - lastBeat_ >= 0.05))
        Beat(now);
}

void RoomsRole::Beat(double now) {
    lastBeat_ = now;
    bool opened = false;
    // beatSoon_ is cleared after this check, so an early heartbeat that could not be sent remains
    // due.
    if (!redis_.Get(now, &opened) || !logic_) return;
    beatSoon_ = false;
    std::vector<RoomSummary> rooms = logic_->RoomSummaries();
    std::unordered_map<std::string, int64_t> created;
    std::vector<int64_t> times;
    ProcessRecord self{id_, settings_.publicAddress, 0, static_cast<int64_t>(rooms.size())};
    std::string report;
    for (const RoomSummary& r : rooms) {
        // A room keeps the time it was first reported. Its score in the index depends on it, and a
        // new stamp on each beat would reshuffle the oldest-first order that JoinRandom fills
        // rooms in.
        auto it = created_.find(r.entry.name);
        int64_t at = it != created_.end() ? it->second : WallMillis();
        created[r.entry.name] = at;
        times.push_back(at);
        self.players += r.entry.playerCount;
        // A name in use again must leave gone_: HeartbeatCommands puts the deletions after the
        // writes, so a leftover name would delete the live room.
        gone_.erase(r.entry.name);
        // Visibility is stored beside the entry, so it is added to the report; otherwise hiding a
        // room would not count as a change.
        report += EncodeEntry(r.entry) + (r.isVisible ? "v" : "h");
    }
    // Compares with the previous beat's rooms, so it must run before created_ is replaced. Names
    // stay in gone_ over failed beats until a pipeline gets through.
    for (auto& [name, at] : created_)
        if (!created.count(name)) gone_.insert(name);
    created_ = std::move(created);
    std::vector<std::string> gone(gone_.begin(), gone_.end());
    auto commands = HeartbeatCommands(keys_, self, rooms, gone, times,
                                      static_cast<int64_t>(settings_.expirySeconds * 1000));
    // Sent last, so the master hears of the change after the new records are in place. A beat that
    // merely renews expiry times publishes nothing, which spares the master a reread.
    if (opened || report != lastReport_) commands.push_back({"PUBLISH", keys_.Changes(), id_});
    std::vector<RedisReply> replies;
    if (!redis_.Pipeline(now, commands, replies)) {
        lastReport_.clear();  // tell the master again once Redis is back
        return;
    }
    lastReport_ = std::move(report);
    gone_.clear();
}

// Removes the same keys that a heartbeat keeps alive, then notifies the master. The result is
// ignored: if Redis is away, the process and room keys run out by their expiry time.
void RoomsRole::Withdraw(double now) {
    std::vector<RedisCommand> commands{{"DEL", keys_.Process(id_)},
                                       {"SREM", keys_.Processes(), id_}};
    for (auto& [name, at] : created_) {
        commands.push_back({"DEL", keys_.Room(name)});
        commands.push_back({"ZREM", keys_.Rooms(), name});
    }
    commands.push_back({"PUBLISH", keys_.Changes(), id_});
    std::vector<RedisReply> replies;
    redis_.Pipeline(now, commands, replies);
}

std::variant<Message, OperationFailed> RoomsRole::Redeem(const std::string& ticket,
                                                         const std::string& userId) {
    const Operation op = Operation::JoinRoom;
    // Checked before the text becomes part of a Redis key.
    if (!IsTicket(ticket)) return OperationFailed{op, ErrorCode::InvalidOperation, "not a ticket"};
    RedisReply reply;
    // GETDEL reads and removes in one step, so a ticket works once, and it is used up even if the
    // decoding below refuses it. The key contains this process's id, so a ticket issued for
    // another process is not found here.
    if (!redis_.Run(now_, {"GETDEL", keys_.Ticket(id_, ticket)}, reply))
        return OperationFailed{op, ErrorCode::InvalidOperation,
                               "the room directory is unreachable: try again shortly"};
    if (!reply.IsString())
        return OperationFailed{op, ErrorCode::InvalidOperation,
                               "the ticket is unknown here or has expired"};
    auto request = DecodeTicket(reply.text, userId);
    if (!request)
        return OperationFailed{op, ErrorCode::InvalidOperation,
                               "the ticket is not for this player"};
    return std::move(*request);
}

void RoomsRole::Entered(const std::string& room, bool created) {
    if (!created || !logic_) return;
    // The new room goes into the directory now, before its creator hears that it is in, so
    // that a join by name right after finds it; the process's counts follow with the next beat.
    beatSoon_ = true;
    for (const RoomSummary& r : logic_->RoomSummaries()) {
        if (r.entry.name != room) continue;
        // Recording the time in created_ lets the next Beat reuse it. It also lets that beat
        // notice the room if it has ended by then and take it out of the directory.
        const int64_t at = created_.try_emplace(room, WallMillis()).first->second;
        std::vector<RedisCommand> commands;
        // Writing the entry field turns the master's reservation into a room that can be joined,
        // and replaces the reservation's expiry with the heartbeat's.
        AddRoomCommands(commands, keys_, id_, r, at,
                        static_cast<int64_t>(settings_.expirySeconds * 1000));
        commands.push_back({"PUBLISH", keys_.Changes(), id_});
        std::vector<RedisReply> replies;
        // The result is ignored because the heartbeat requested above writes the room again.
        redis_.Pipeline(now_, commands, replies);
        return;
    }
}

}  // namespace arena::net
