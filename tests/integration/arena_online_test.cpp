// The game itself online, every process real: arena-server on a free port and headless `arena`
// processes that take the lobby's steps from the command line.
//  - Three players meet through --quick-play and play on the autopilot; the master is
//    SIGKILLed mid-match; the other two play on under a new master that keeps the room's one
//    bot, end with the same table that holds everyone's kills, and come back to the menu.
//  - A person joining a room whose last place a bot holds takes it; when the server dies, both
//    players are back at the menu with the error and exit code 1.
//  - A server nobody answers on is an error with exit code 1, not a hang.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server_process.h"

namespace arena::net {
namespace {

class ArenaOnline : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "arena_online_" + std::to_string(getpid());
        server_ = std::make_unique<Child>(std::vector<std::string>{
            ARENA_SERVER_PATH, "--port", "0", "--app-id", "arena", "--log-level", "info"});
        ASSERT_TRUE(WaitFor([&] { return server_->Printed("listening on"); }, 20))
            << "arena-server did not start";
        uint16_t port = ListeningPort(*server_);
        ASSERT_NE(port, 0);
        port_ = std::to_string(port);
    }
    Child& Player(int n, std::vector<std::string> more) {
        std::vector<std::string> args{
            ARENA_PATH, "--headless",         "--autopilot", "--quick-play",
            "--server", "127.0.0.1:" + port_, "--data-dir",  dir_ + "/p" + std::to_string(n),
            "--seed",   std::to_string(n + 1)};
        args.insert(args.end(), more.begin(), more.end());
        players_.push_back(std::make_unique<Child>(args));
        return *players_.back();
    }
    // The rows of the final table a player printed: "name kills".
    static std::vector<std::string> Table(Child& p) {
        std::vector<std::string> rows;
        bool in = false;
        for (auto& line : p.Lines()) {
            if (line.rfind("rank  name", 0) == 0) {
                in = true;
                continue;
            }
            if (!in || line.empty() || line.rfind("rc=", 0) == 0) continue;
            // "%4d  %-20s  %-6s  %5d  %5d ...": names may hold spaces ("Rookie 2").
            if (line.size() < 36) continue;
            std::string name = line.substr(6, 20);
            name.erase(name.find_last_not_of(' ') + 1);
            std::istringstream fields(line.substr(28));
            std::string team;
            int score = 0, kills = 0;
            if (fields >> team >> score >> kills)
                rows.push_back(name + " " + std::to_string(kills));
        }
        return rows;
    }
    static int Kills(const std::vector<std::string>& rows) {
        int total = 0;
        for (auto& r : rows)
            total += std::stoi(r.substr(r.rfind(' ') + 1));
        return total;
    }
    static std::string Output(Child& p) {
        std::string all;
        for (auto& l : p.Lines())
            all += "  " + l + "\n";
        return all;
    }

    std::string dir_;
    std::unique_ptr<Child> server_;
    std::string port_;
    std::vector<std::unique_ptr<Child>> players_;
};

TEST_F(ArenaOnline, ThreePlayersMeetThroughQuickPlayOutliveTheMastersDeathAndAllReturn) {
    // A room that keeps no place for a player whose link drops: the master's death is a leave.
    Child& host =
        Player(0, {"--time", "30", "--bots", "1", "--kill-limit", "0", "--reconnect-grace", "0"});
    ASSERT_TRUE(WaitFor([&] { return host.Printed("the match is on"); }, 60)) << Output(host);
    Child& a = Player(1, {});
    Child& b = Player(2, {});
    for (Child* p : {&a, &b}) {
        ASSERT_TRUE(WaitFor([&] { return p->Printed("the match is on"); }, 60)) << Output(*p);
        EXPECT_TRUE(p->Printed("room \"room-")) << Output(*p);
    }
    // Everyone is in the same room: the one the host made.
    std::string room;
    for (auto& l : host.Lines())
        if (auto at = l.find("room \""); at != std::string::npos) room = l.substr(at);
    EXPECT_TRUE(a.Printed(room) && b.Printed(room)) << room << "\n" << Output(a) << Output(b);

    // A few seconds of play, then the master dies without a word.
    ASSERT_FALSE(WaitFor([&] { return a.Ended() || b.Ended(); }, 6));
    host.Kill(SIGKILL);

    // The other two finish under the new master and come back to the menu by themselves.
    ASSERT_TRUE(WaitFor([&] { return a.Ended() && b.Ended(); }, 90)) << Output(a) << Output(b);
    for (Child* p : {&a, &b}) {
        EXPECT_EQ(p->ExitCode(), 0) << Output(*p);
        EXPECT_TRUE(p->Printed("now in scene \"menu\"")) << Output(*p);
    }
    std::vector<std::string> table = Table(a);
    RecordProperty("table", ::testing::PrintToString(table));
    // Both players and the room's one bot: the new master adopted it and made no other.
    EXPECT_EQ(table.size(), 3u) << Output(a);
    EXPECT_EQ(Table(b), table) << Output(a) << Output(b);
    EXPECT_GT(Kills(table), 0) << Output(a);
}

TEST_F(ArenaOnline, AJoinerTakesABotsPlaceAndTheServersDeathSendsEveryoneBackToTheMenu) {
    // Two places, the second one a bot's until a person comes.
    // The players try to get back in for the room's grace of 5 s before they give up.
    Child& host =
        Player(0, {"--players", "2", "--bots", "1", "--time", "120", "--reconnect-grace", "5"});
    ASSERT_TRUE(WaitFor([&] { return host.Printed("the match is on"); }, 60)) << Output(host);
    Child& guest = Player(1, {});
    ASSERT_TRUE(WaitFor([&] { return guest.Printed("the match is on"); }, 60)) << Output(guest);
    // A few score tables go out meanwhile.
    ASSERT_FALSE(WaitFor([&] { return host.Ended() || guest.Ended(); }, 4));
    server_->Kill(SIGKILL);
    // Both notice within the silence time-out, try to get back in, and leave the match with
    // the error.
    ASSERT_TRUE(WaitFor([&] { return host.Ended() && guest.Ended(); }, 30))
        << Output(host) << Output(guest);
    for (Child* p : {&host, &guest}) {
        EXPECT_EQ(p->ExitCode(), 1) << Output(*p);
        EXPECT_TRUE(p->Printed("lost the connection to the server")) << Output(*p);
        EXPECT_TRUE(p->Printed("now in scene \"menu\"")) << Output(*p);
        // The two players; the bot left to make room.
        EXPECT_EQ(Table(*p).size(), 2u) << Output(*p);
    }
}

TEST_F(ArenaOnline, AServerThatDoesNotAnswerIsAnErrorNotAHang) {
    // A port nothing listens on: the server of the fixture, stopped.
    server_->Kill(SIGKILL);
    Child& p = Player(0, {});
    ASSERT_TRUE(WaitFor([&] { return p.Ended(); }, 30)) << Output(p);
    EXPECT_EQ(p.ExitCode(), 1);
    EXPECT_TRUE(p.Printed("cannot reach the server at 127.0.0.1:" + port_)) << Output(p);
}

}  // namespace
}  // namespace arena::net
