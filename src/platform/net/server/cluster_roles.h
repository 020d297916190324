// The two scale-out roles of `arena-server` over the Redis directory (directory.h). The master
// of a region routes creates and joins to room processes (the least loaded one for a create)
// and lists the region's rooms; a room process admits only peers the master sent (a ticket read
// once from Redis) and keeps its record and its rooms in the directory with a heartbeat. Both
// keep running while Redis is away, retrying with back-off; a room process writes everything it
// holds on every heartbeat, so a restarted Redis has it all back within one.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/net/server/directory.h"
#include "platform/net/server/server_logic.h"

namespace arena::net {

struct ClusterSettings {
    std::string region = "local";
    RedisEndpoint redis;
    double ticketSeconds = 10;  // how long a route's ticket may wait to be presented
    std::function<void(ServerLogLevel, const std::string&)> log;
};

class MasterRole : public RoomRouter {
public:
    // Null, with one line saying why, when Redis cannot be reached or used.
    static std::unique_ptr<MasterRole> Start(ClusterSettings settings, double now,
                                             std::string* error);
    ~MasterRole() override;
    void Attach(ServerLogic& logic) { logic_ = &logic; }
    // Reads the directory's change notices and keeps the link to Redis up.
    void Tick(double now);

    bool RoutesEntries() const override { return true; }
    std::variant<RoomRoute, OperationFailed> Route(const Message& request,
                                                   const std::string& userId) override;
    RoomList List() override;
    void AddRoomStats(AppStats& stats) override;
    std::variant<Message, OperationFailed> Redeem(const std::string&, const std::string&) override {
        return OperationFailed{Operation::Other, ErrorCode::InvalidOperation, "not a room process"};
    }
    void Entered(const std::string&, bool) override {}

private:
    explicit MasterRole(ClusterSettings settings);
    std::variant<RoomRoute, OperationFailed> Create(const CreateRoom& m, const std::string& userId);
    std::variant<RoomRoute, OperationFailed> Join(const JoinRoom& m, const std::string& userId);
    std::variant<RoomRoute, OperationFailed> JoinRandom(const JoinRandomRoom& m,
                                                        const std::string& userId);
    // The room's record in the directory, or why an entry into it cannot go on.
    std::variant<RoomRecord, OperationFailed> FindRoom(Operation op, const std::string& name);
    // Where the room of a player getting back in lives (a route without a ticket), or that it
    // is gone.
    std::variant<RoomRoute, OperationFailed> Locate(const RejoinRoom& m);
    // What kEntryScript answered and, when the entry was admitted, the route with the ticket.
    struct Admission {
        EntryOutcome outcome = EntryOutcome::NoAnswer;
        RoomRoute route;
    };
    Admission Admit(Operation op, const std::string& room, const std::string& processId,
                    const std::string& userId, const Message& request, int64_t capacity = 0);
    OperationFailed Unreachable(Operation op) const;
    void Refresh();
    void Subscribe();
    void Log(ServerLogLevel level, const std::string& line) const;

    ClusterSettings settings_;
    DirectoryKeys keys_;
    RedisLink redis_, changes_;
    ServerLogic* logic_ = nullptr;
    DirectorySnapshot snapshot_;
    bool stale_ = true;
    double now_ = 0, lastRefresh_ = -1e9;
};

struct RoomsSettings : ClusterSettings {
    std::string publicAddress;  // host:port clients are sent to
    double heartbeatSeconds = 1;
    double expirySeconds = 3;  // a process (and its rooms) not heard from for this long is gone
};

class RoomsRole : public RoomRouter {
public:
    static std::unique_ptr<RoomsRole> Start(RoomsSettings settings, double now, std::string* error);
    ~RoomsRole() override;
    void Attach(ServerLogic& logic) { logic_ = &logic; }
    void SetPublicAddress(std::string address) { settings_.publicAddress = std::move(address); }
    // Heartbeats: at the interval, and soon after a room was made.
    void Tick(double now);
    // Takes this process and its rooms out of the directory (a clean shutdown).
    void Withdraw(double now);
    const std::string& id() const { return id_; }

    bool RoutesEntries() const override { return false; }
    std::variant<RoomRoute, OperationFailed> Route(const Message&, const std::string&) override {
        return OperationFailed{Operation::Other, ErrorCode::InvalidOperation, "not a master"};
    }
    RoomList List() override { return {}; }
    void AddRoomStats(AppStats&) override {}
    std::variant<Message, OperationFailed> Redeem(const std::string& ticket,
                                                  const std::string& userId) override;
    void Entered(const std::string& room, bool created) override;

private:
    explicit RoomsRole(RoomsSettings settings);
    void Beat(double now);

    RoomsSettings settings_;
    DirectoryKeys keys_;
    RedisLink redis_;
    ServerLogic* logic_ = nullptr;
    std::string id_;
    std::unordered_map<std::string, int64_t> created_;  // room → when it was first reported (ms)
    std::unordered_set<std::string> gone_;              // rooms still to take out
    std::string lastReport_;                            // what the last heartbeat wrote
    double now_ = 0, lastBeat_ = -1e9;
    bool beatSoon_ = false;
};

}  // namespace arena::net
