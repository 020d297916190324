// The lobby clicked through with the pointer in the game's own world on ENet, against a real
// arena-server on a free port, in real time:
//  - Online, the server address, Connect: the list shows the room a headless `arena` made; its
//    Join takes the player into the running match, whose end brings the player back to the
//    menu, on the lobby, still connected.
//  - A server nobody answers on: the error dialog with the cause, no indicator left running,
//    the connect buttons back.
//  - A region's master with two room processes (and a Redis of the test's own): the room
//    process the player plays on is killed; the player is back on the lobby, connected to the
//    master, with the other process's room listed and the error dialog up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/match_setup.h"
#include "app/online_play.h"
#include "cluster_processes.h"
#include "network/room_access.h"
#include "network/screens/ui_room_networking.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "server_process.h"

namespace arena::net {
namespace {

class ArenaLobby : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "arena_lobby_" + std::to_string(getpid());
        StartServers();
    }
    virtual void StartServers() {
        server_ = std::make_unique<Child>(std::vector<std::string>{
            ARENA_SERVER_PATH, "--port", "0", "--app-id", "arena", "--log-level", "info"});
        ASSERT_TRUE(WaitFor([&] { return server_->Printed("listening on"); }, 20))
            << "arena-server did not start";
        port_ = ListeningPort(*server_);
        ASSERT_NE(port_, 0);
    }
    // A headless `arena` that makes a room with that title and plays in it.
    std::unique_ptr<Child> Host(const std::string& title, std::vector<std::string> extra) {
        std::vector<std::string> args{ARENA_PATH,
                                      "--headless",
                                      "--autopilot",
                                      "--create-room",
                                      title,
                                      "--server",
                                      "127.0.0.1:" + std::to_string(port_),
                                      "--bots",
                                      "1",
                                      "--kill-limit",
                                      "0",
                                      "--data-dir",
                                      dir_ + "/" + title,
                                      "--seed",
                                      "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<Child>(args);
    }

    // The player: the game's world on ENet, told the server as `arena --server` tells it.
    void MakePlayer(std::vector<RegionEndpoint> regions = {}) {
        app::ParticipantOptions o;
        o.name = o.nickname = "Cleo";
        o.regions = regions;
        if (regions.empty()) o.regions = {{"local", "127.0.0.1", static_cast<uint16_t>(port_)}};
        world_ = app::MakeParticipant(o);
        ASSERT_NE(world_, nullptr);
        app::OnlineOptions online;
        online.port = port_;
        app::StoreServer(*world_, online);
        last_ = std::chrono::steady_clock::now();
    }
    // One frame of the player's world, timed by the real clock.
    void Frame() {
        auto now = std::chrono::steady_clock::now();
        world_->Step(std::chrono::duration<float>(now - last_).count());
        last_ = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    bool Until(const std::function<bool()>& condition, double seconds) {
        return WaitFor(condition, seconds, [&] { Frame(); });
    }
    GameObject* At(const std::string& path) {
        World::Scope scope(*world_);
        bool top = path.rfind("NetworkOverlay/", 0) == 0;
        GameObject* root = world_->Find(top ? "NetworkOverlay" : "MenuCanvas");
        Transform* t = root ? root->transform().Find(top ? path.substr(15) : path) : nullptr;
        return t ? &t->gameObject() : nullptr;
    }
    bool Shown(const std::string& path) {
        GameObject* o = At(path);
        return o && o->activeInHierarchy();
    }
    // A press and release of the mouse on the widget, as a player clicks it.
    void Click(GameObject* o) {
        ASSERT_NE(o, nullptr);
        World::Scope scope(*world_);
        UISystem* ui = UISystem::Of(*world_);
        ui->Layout();
        Canvas* canvas = o->GetComponentInParent<Canvas>();
        Vector2 at = o->GetComponent<RectTransform>()->rect().center() * canvas->scaleFactor();
        ui->PointerDown(MOUSE_POINTER_ID, at);
        ui->PointerUp(MOUSE_POINTER_ID, at);
        Frame();
    }
    void Click(const std::string& path) { Click(At(path)); }
    UIRoomNetworkingEntry* Row(const std::string& title) {
        GameObject* content = At("Lobby/Connected/List/Scroll/Content");
        if (!content) return nullptr;
        for (Transform* c : content->transform().children()) {
            auto* row = c->gameObject().GetComponent<UIRoomNetworkingEntry>();
            if (row && !c->gameObject().IsDestroying() && row->textRoomName->text == title)
                return row;
        }
        return nullptr;
    }
    void ConnectThroughTheLobby() {
        Click("Main/Buttons/OnlineRow/Online");
        ASSERT_TRUE(Shown("Lobby/Disconnected"));
        Click("Lobby/Disconnected/ConnectToServer");
        ASSERT_TRUE(Shown("Lobby/AddressDialog"));
        Click("Lobby/AddressDialog/Panel/Buttons/Connect");
    }
    std::string Scene() { return world_->activeSceneName(); }

    std::string dir_;
    std::unique_ptr<Child> server_;
    int port_ = 0;
    std::unique_ptr<World> world_;
    std::chrono::steady_clock::time_point last_;
};

TEST_F(ArenaLobby, TheListShowsARealRoomWhoseJoinPlaysTheMatchAndComesBackToTheLobby) {
    auto host = Host("Friday Night", {"--time", "8"});
    ASSERT_TRUE(WaitFor([&] { return host->Printed("the match is on"); }, 60));
    MakePlayer();
    ConnectThroughTheLobby();
    ASSERT_TRUE(Until([&] { return Row("Friday Night") != nullptr; }, 20));
    EXPECT_TRUE(Shown("Lobby/Connected"));
    EXPECT_FALSE(Shown("NetworkOverlay/Connecting"));
    UIRoomNetworkingEntry* row = Row("Friday Night");
    EXPECT_EQ(row->textRoomState->text, "Playing");
    EXPECT_EQ(row->textGameRule->text, "Death Match");
    EXPECT_EQ(row->textSceneName->text, "Arena");
    EXPECT_EQ(row->textPlayerCount->text.substr(0, 2), "1/");

    Click(&row->buttonJoin->gameObject());
    ASSERT_TRUE(Until([&] { return Scene() == "arena"; }, 30)) << Scene();
    // The match's end (8 s, then the end countdown) brings the player back to the menu, which
    // opens on the lobby because the service is still connected.
    ASSERT_TRUE(Until([&] { return Scene() == "menu" && !world_->IsLoadingScene(); }, 60));
    EXPECT_TRUE(Until([&] { return Shown("Lobby/Connected"); }, 10));
    EXPECT_FALSE(Shown("Main"));
    EXPECT_FALSE(Shown("NetworkOverlay/Error"));
}

TEST_F(ArenaLobby, AServerThatDoesNotAnswerShowsTheErrorDialog) {
    server_->Kill(SIGKILL);  // nothing listens on its port now
    MakePlayer();
    ConnectThroughTheLobby();
    EXPECT_TRUE(Shown("NetworkOverlay/Connecting"));
    ASSERT_TRUE(Until([&] { return Shown("NetworkOverlay/Error"); }, 25));
    EXPECT_EQ(At("NetworkOverlay/Error/Panel/Message")->GetComponent<Text>()->text,
              "ConnectFailed");
    EXPECT_FALSE(Shown("NetworkOverlay/Connecting"));
    EXPECT_TRUE(Shown("Lobby/Disconnected"));
    EXPECT_FALSE(Shown("Lobby/Connected"));
    Click("NetworkOverlay/Error/Panel/Close");
    EXPECT_FALSE(Shown("NetworkOverlay/Error"));
}

class ArenaClusterLobby : public ArenaLobby {
protected:
    void StartServers() override {
        const std::string redisServer = FindProgram("redis-server");
        if (redisServer.empty())
            GTEST_SKIP() << "redis-server is not installed: the scale-out roles are not tested";
        std::filesystem::create_directories(dir_);
        redisPort_ = FreeTcpPort();
        redis_ = StartRedis(redisServer, redisPort_, dir_);
        ASSERT_NE(redis_, nullptr);
        server_ = StartRegionServer(ARENA_SERVER_PATH, redisPort_, {"--role", "master"});
        ASSERT_NE(server_, nullptr);
        port_ = ListeningPort(*server_);
        for (int i = 0; i < 2; ++i) {
            rooms_.push_back(StartRegionServer(ARENA_SERVER_PATH, redisPort_,
                                               {"--role", "rooms", "--heartbeat", "0.5"}));
            ASSERT_NE(rooms_.back(), nullptr);
            ASSERT_TRUE(WaitFor([&] { return rooms_.back()->Printed("room process"); }, 10));
        }
    }
    void TearDown() override {
        rooms_.clear();
        server_.reset();
        redis_.reset();
        std::filesystem::remove_all(dir_);
    }
    uint16_t redisPort_ = 0;
    std::unique_ptr<Child> redis_;
    std::vector<std::unique_ptr<Child>> rooms_;
};

TEST_F(ArenaClusterLobby, APlayerWhoseRoomProcessDiesIsBackInTheLobbyWithTheError) {
    // One room on each room process: creates go to the least loaded one.
    auto doomed = Host("Doomed", {"--time", "300", "--reconnect-grace", "2"});
    ASSERT_TRUE(WaitFor([&] { return doomed->Printed("the match is on"); }, 60));
    auto other = Host("Lives On", {"--time", "300"});
    ASSERT_TRUE(WaitFor([&] { return other->Printed("the match is on"); }, 60));
    MakePlayer();
    ConnectThroughTheLobby();
    ASSERT_TRUE(Until([&] { return Row("Doomed") && Row("Lives On"); }, 20));
    Click(&Row("Doomed")->buttonJoin->gameObject());
    ASSERT_TRUE(Until([&] { return Scene() == "arena" && !world_->IsLoadingScene(); }, 30))
        << Scene();

    std::string address;
    {
        World::Scope scope(*world_);
        ASSERT_TRUE(Rooms()->InRoom());
        address = Rooms()->CurrentRoom()->address;
    }
    size_t killed = 0;
    for (auto& r : rooms_) {
        if (address == "127.0.0.1:" + std::to_string(ListeningPort(*r))) {
            r->Kill(SIGKILL);
            ++killed;
        }
    }
    ASSERT_EQ(killed, 1u) << "no room process at " << address;

    // The link's silence time-out, the room's grace to come back (2 s), and the player is on
    // the master again: the menu opens on the connected lobby, the error over it.
    ASSERT_TRUE(Until(
        [&] {
            return Scene() == "menu" && !world_->IsLoadingScene() && Shown("Lobby/Connected") &&
                   Row("Lives On") != nullptr;
        },
        60))
        << Scene();
    EXPECT_TRUE(Shown("NetworkOverlay/Error"));
    EXPECT_EQ(At("NetworkOverlay/Error/Panel/Message")->GetComponent<Text>()->text, "Timeout");
    EXPECT_EQ(Row("Doomed"), nullptr) << "the dead process's room is still listed";
    EXPECT_FALSE(Shown("NetworkOverlay/Connecting"));
    EXPECT_FALSE(Shown("Main"));

    // From there the player plays on: the dialog closes, the other room's Join takes them in.
    Click("NetworkOverlay/Error/Panel/Close");
    EXPECT_FALSE(Shown("NetworkOverlay/Error"));
    Click(&Row("Lives On")->buttonJoin->gameObject());
    ASSERT_TRUE(Until([&] { return Scene() == "arena" && !world_->IsLoadingScene(); }, 30))
        << Scene();
}

TEST_F(ArenaClusterLobby, BestRegionPingsEachRegionsMasterAndConnectsToOneThatAnswers) {
    // A second region: its own master. Its death before the player comes leaves one answer.
    auto far =
        StartRegionServer(ARENA_SERVER_PATH, redisPort_, {"--role", "master", "--region", "far"});
    ASSERT_NE(far, nullptr);
    const uint16_t farPort = ListeningPort(*far);
    far->Kill(SIGKILL);
    MakePlayer({{"far", "127.0.0.1", farPort}, {"it", "127.0.0.1", static_cast<uint16_t>(port_)}});
    Click("Main/Buttons/OnlineRow/Online");
    Click("Lobby/Disconnected/BestRegion");
    ASSERT_TRUE(Until([&] { return Shown("Lobby/Connected"); }, 20));
    EXPECT_EQ(At("Lobby/Connected/Stats/Region")->GetComponent<Text>()->text, "Connected to it");
    EXPECT_FALSE(Shown("NetworkOverlay/Error"));
}

}  // namespace
}  // namespace arena::net
