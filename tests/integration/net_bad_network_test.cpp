// Matches over a bad link, every process real: arena-server, match participants (the game's own
// world on ENet, on the autopilot) and, in front of each participant, a seeded UDP proxy.
//  - Four players and two bots under 10 % loss and 100 ± 30 ms each way, one of them cut off
//    for 3 s in the middle: the match ends on everyone with the same table, no session drops.
//  - A player cut off for 12 s, longer than either side waits for a session, says so within
//    5 s, gets back into its room once the link returns and plays on with its own character,
//    which the others kept meanwhile: the match ends with the same table everywhere.
//  - In a room that keeps no places, a player cut off for 10 s is back at the menu before the
//    link returns, instead of playing on alone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server_process.h"

namespace arena::net {
namespace {

class BadNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<Child>(std::vector<std::string>{
            ARENA_SERVER_PATH, "--port", "0", "--app-id", "arena", "--log-level", "info"});
        ASSERT_TRUE(WaitFor([&] { return server_->Printed("listening on"); }, 20))
            << "arena-server did not start";
        port_ = PortIn(*server_);
        ASSERT_NE(port_, "");
    }
    // The first line that starts with the prefix, or empty.
    static std::string LineStarting(Child& p, const std::string& prefix) {
        for (auto& l : p.Lines())
            if (l.rfind(prefix, 0) == 0) return l;
        return {};
    }
    static std::string PortIn(Child& p) {
        uint16_t port = ListeningPort(p);
        return port ? std::to_string(port) : "";
    }
    // A proxy in front of the server with these link settings; returns its port.
    std::string Proxy(int seed, std::vector<std::string> link) {
        std::vector<std::string> args{ARENA_PROXY_PATH, "--server-port", port_, "--seed",
                                      std::to_string(seed)};
        args.insert(args.end(), link.begin(), link.end());
        proxies_.push_back(std::make_unique<Child>(args));
        Child& p = *proxies_.back();
        EXPECT_TRUE(WaitFor([&] { return p.Printed("proxy listening on"); }, 20));
        return PortIn(p);
    }
    Child& Player(const std::string& proxyPort, const std::string& nickname,
                  std::vector<std::string> more) {
        std::vector<std::string> args{ARENA_MATCH_CLIENT_PATH, "--port", proxyPort, "--nickname",
                                      nickname};
        args.insert(args.end(), more.begin(), more.end());
        players_.push_back(std::make_unique<Child>(args));
        return *players_.back();
    }
    std::string RoomOf(Child& host) {
        EXPECT_TRUE(WaitFor([&] { return !LineStarting(host, "room ").empty(); }, 60))
            << "the host did not open a room";
        std::string line = LineStarting(host, "room ");
        return line.empty() ? "" : line.substr(5);
    }
    bool AllPrinted(const std::string& text) {
        for (auto& p : players_)
            if (!p->Printed(text)) return false;
        return true;
    }
    std::string Output(Child& p) {
        std::string all;
        for (auto& l : p.Lines())
            all += "  " + l + "\n";
        return all;
    }

    std::unique_ptr<Child> server_;
    std::string port_;
    std::vector<std::unique_ptr<Child>> proxies_;
    std::vector<std::unique_ptr<Child>> players_;
};

TEST_F(BadNetwork, FourPlayersFinishUnderLossAndDelayAndOneRidesOutAThreeSecondOutage) {
    std::vector<std::string> link{"--loss", "0.1", "--delay-ms", "100", "--jitter-ms", "30"};
    std::vector<std::string> ports;
    for (int i = 0; i < 4; ++i)
        ports.push_back(Proxy(10 + i, link));
    Child& host =
        Player(ports[0], "p0", {"--create", "--players", "4", "--bots", "2", "--time", "20"});
    std::string room = RoomOf(host);
    ASSERT_FALSE(room.empty());
    for (int i = 1; i < 4; ++i)
        Player(ports[static_cast<size_t>(i)], "p" + std::to_string(i), {"--room", room});
    ASSERT_TRUE(WaitFor([&] { return AllPrinted("started"); }, 90)) << Output(host);

    // Once the match runs, the last player's link goes dark for 3 s.
    proxies_[3]->Write("outage 3");
    ASSERT_TRUE(WaitFor([&] { return proxies_[3]->Printed("outage 3"); }, 5));

    ASSERT_TRUE(WaitFor([&] { return AllPrinted("table "); }, 90)) << "host:\n"
                                                                   << Output(host) << "last:\n"
                                                                   << Output(*players_[3]);
    std::string table = LineStarting(host, "table ");
    EXPECT_NE(table, "table ");
    RecordProperty("table", table);
    for (auto& p : players_) {
        EXPECT_EQ(LineStarting(*p, "table "), table) << Output(*p);
        EXPECT_FALSE(p->Printed("disconnected")) << Output(*p);
    }
    // The cut-off player noticed the silence and heard the server again.
    EXPECT_TRUE(players_[3]->Printed("silent")) << Output(*players_[3]);
    EXPECT_TRUE(players_[3]->Printed("heard")) << Output(*players_[3]);
}

TEST_F(BadNetwork, APlayerCutOffLongerThanTheSessionComesBackToItsOwnCharacter) {
    std::string hostPort = Proxy(1, {}), guestPort = Proxy(2, {});
    Child& host =
        Player(hostPort, "host", {"--create", "--players", "2", "--bots", "1", "--time", "40"});
    std::string room = RoomOf(host);
    ASSERT_FALSE(room.empty());
    Child& guest = Player(guestPort, "guest", {"--room", room});
    ASSERT_TRUE(WaitFor([&] { return AllPrinted("started") && guest.Printed("character "); }, 60))
        << Output(guest);
    const std::string character = LineStarting(guest, "character ");

    proxies_[1]->Write("outage 12");
    ASSERT_TRUE(WaitFor([&] { return guest.Printed("reconnecting"); }, 12)) << Output(guest);
    // The server gives the old session up too (within its 10 s) and keeps the place.
    ASSERT_TRUE(WaitFor([&] { return host.Printed("inactive guest"); }, 12)) << Output(host);
    ASSERT_TRUE(WaitFor([&] { return guest.Printed("rejoined"); }, 20)) << Output(guest);
    ASSERT_TRUE(WaitFor([&] { return host.Printed("back guest"); }, 5)) << Output(host);
    // Its own character again, not a new one.
    ASSERT_TRUE(WaitFor(
        [&] {
            int told = 0;
            for (auto& l : guest.Lines())
                told += l.rfind("character ", 0) == 0 ? 1 : 0;
            return told == 2;
        },
        5))
        << Output(guest);
    for (auto& l : guest.Lines()) {
        if (l.rfind("character ", 0) == 0) {
            EXPECT_EQ(l, character);
        }
    }
    EXPECT_FALSE(guest.Printed("disconnected")) << Output(guest);

    ASSERT_TRUE(WaitFor([&] { return AllPrinted("table "); }, 60)) << Output(host) << Output(guest);
    std::string table = LineStarting(host, "table ");
    EXPECT_EQ(LineStarting(guest, "table "), table) << Output(guest);
    // Both players and the bot, the guest once.
    EXPECT_EQ(table.find("guest:"), table.rfind("guest:")) << table;
    EXPECT_NE(table.find("host:"), std::string::npos) << table;
}

TEST_F(BadNetwork, ATenSecondOutageIsNoticedWithinFiveSecondsAndEndsTheSession) {
    std::string hostPort = Proxy(1, {}), guestPort = Proxy(2, {});
    // A room that keeps no places for players whose link drops.
    Child& host = Player(hostPort, "host",
                         {"--create", "--players", "2", "--time", "120", "--seconds", "60",
                          "--reconnect-grace", "0"});
    std::string room = RoomOf(host);
    ASSERT_FALSE(room.empty());
    Child& guest = Player(guestPort, "guest", {"--room", room, "--seconds", "60"});
    ASSERT_TRUE(WaitFor([&] { return AllPrinted("started"); }, 60)) << Output(guest);

    auto cut = std::chrono::steady_clock::now();
    proxies_[1]->Write("outage 10");
    ASSERT_TRUE(WaitFor([&] { return guest.Printed("silent"); }, 10)) << Output(guest);
    double noticed = std::chrono::duration<double>(std::chrono::steady_clock::now() - cut).count();
    EXPECT_LT(noticed, 5.0) << Output(guest);
    // It gives the session up, back at the menu, while the link is still dark.
    ASSERT_TRUE(WaitFor([&] { return guest.Printed("menu"); }, 15)) << Output(guest);
    double left = std::chrono::duration<double>(std::chrono::steady_clock::now() - cut).count();
    EXPECT_LT(left, 10.0) << Output(guest);
    EXPECT_TRUE(guest.Printed("disconnected Timeout")) << Output(guest);
}

}  // namespace
}  // namespace arena::net
