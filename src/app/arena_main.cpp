// arena: the game. Opens a window on the main menu; --headless runs the same game without one,
// and with --offline plays a whole offline match against bots and prints the final table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

#include "app/app.h"
#include "app/autopilot.h"
#include "app/chat_script.h"
#include "app/game_view.h"
#include "app/match_setup.h"
#include "app/online_play.h"
#include "app/screenshot_moment.h"
#include "battle_royale/br_character_entity_extra.h"
#include "economy/match_reward_handler.h"
#include "network/game_network_manager.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/log.h"
#include "platform/input/input_devices.h"
#include "platform/input/sdl_input_source.h"
#include "platform/render/window.h"
#include "platform/ui/advertisement_view.h"
#include "platform/ui/ui_system.h"
#include "ui/ui_main_menu.h"

using namespace arena;

namespace {

// Prints the final table of the match, then the survival table if a battle royale left one. It is
// called after the frame loop, when a finished offline match is back in the menu, and so reads the
// scores kept in the network manager. Without a manager it prints nothing.
void PrintScores(World& world) {
    // Singleton() and Current() are not given a world, so the scope selects the one they answer
    // for.
    World::Scope scope(world);
    GameNetworkManager* manager = GameNetworkManager::Singleton();
    if (!manager) return;
    std::cout << "rank  name                  team    score  kills  assists  deaths\n";
    int rank = 1;
    // The list is printed in the order it is stored, and the rank is just the place in it, so
    // equal scores still get different ranks.
    for (const NetworkGameScore& s : manager->lastScores) {
        std::printf("%4d  %-20s  %-6s  %5d  %5d  %7d  %6d\n", rank++, s.playerName.c_str(),
                    s.team == Team::None ? "-" : TeamTitle(s.team).c_str(), s.score, s.killCount,
                    s.assistCount, s.dieCount);
    }
    // A battle royale ranks by survival; the dead have left the table by now.
    std::vector<BRRankEntry> ranks = BRMatchRecord::Current().ranks;
    if (!ranks.empty()) {
        std::sort(ranks.begin(), ranks.end(),
                  [](const BRRankEntry& a, const BRRankEntry& b) { return a.rank < b.rank; });
        std::cout << "\nsurvival rank  name                  zone\n";
        for (const BRRankEntry& e : ranks) {
            std::printf("%13d  %-20s  %s\n", e.rank, e.playerName.c_str(),
                        e.zoneDeath ? "died in the zone" : "");
        }
    }
    std::fflush(stdout);
}

}  // namespace

// Runs in stages that depend on their order: parse and check the options, make the world, then the
// window, input and sound, load the menu, start what was asked for, step the frames, and report.
// Bad usage exits with 2, a failure to set up or to finish the match with 1, and a normal end with
// 0. The world is declared before the window, view and session, and so outlives them.
int main(int argc, char** argv) {
    app::PlatformOptions platform;
    app::QuickPlay play;
    // A marker far outside real values, so that CheckMatchOptions can tell an option left out from
    // one given as -1.
    play.bots = play.matchTime = play.matchKill = app::kMatchOptionNotGiven;
    bool headless = false, realtime = false, offline = false, autopilot = false, touch = false;
    int frames = 0;
    float frameSeconds = 1.0f / 60.0f;
    app::OnlineOptions online;
    std::string server, regions, createRoom, joinRoom;
    bool quickPlay = false, matchMaking = false, connect = false;
    // The parser is given the addresses of these locals and fills them in Parse, so they hold only
    // their defaults until then.
    CommandLine cl(
        "arena",
        "The arena shooter. Opens the main menu in a window; --headless runs without one.");
    cl.Flag("headless", "run without a window (headless runs simulate as fast as possible)",
            &headless);
    cl.Flag("realtime", "pace headless frames to real time", &realtime);
    cl.Flag("offline", "play one offline match against bots, then return to the menu", &offline);
    cl.Flag("touch", "play as on a phone: on-screen controls, the mouse acts as a finger", &touch);
    cl.Flag("autopilot",
            "play the local character through the simulated on-screen controls (for headless runs)",
            &autopilot);
    cl.Option("rule", "NAME", "match rule of the offline match (default: death_match)", &play.rule);
    cl.Option("bots", "N", "bots in the offline match (default: the rule's)", &play.bots);
    cl.Option("time", "SECONDS", "match time of the offline match (default: the rule's)",
              &play.matchTime);
    cl.Option("kill-limit", "N", "kills that end the offline match (default: the rule's)",
              &play.matchKill);
    cl.Option("server", "HOST:PORT",
              "the self-hosted room service to play on (default: 127.0.0.1:5055)", &server);
    cl.Option("region", "NAME", "play in that region of --regions; \"best\": the fastest",
              &online.region);
    cl.Option("regions", "NAME=HOST:PORT,...",
              "the room service's regions (default: local=the --server address)", &regions);
    cl.Flag("quick-play", "online: join a random room, else make one and start", &quickPlay);
    cl.Option("create-room", "NAME", "online: make a room with that title and start", &createRoom);
    cl.Option("join", "NAME", "online: join the room with that title", &joinRoom);
    cl.Flag("matchmaking", "online: wait in matchmaking for other players", &matchMaking);
    cl.Option("players", "N", "places in a room this player makes online (default: 10)",
              &online.maxPlayers);
    cl.Flag("connect", "open the lobby and connect to --server (or --region) at once", &connect);
    cl.Option("reconnect-grace", "SECONDS",
              "online: how long a player of a room this player makes may take to come back "
              "after its connection drops (default: 20; 0: it leaves at once)",
              &online.reconnectGrace);
    cl.Option("frames", "N",
              "stop after N frames (default: until closed; headless: 600, or the whole match)",
              &frames);
    std::string screenshot, windowSize = "1280x720";
    cl.Option("screenshot", "FILE", "with a window: save the last frame as a PNG file",
              &screenshot);
    cl.Option("window-size", "WxH", "size of the window (default: 1280x720)", &windowSize);
    // Screenshots of moments that real-time frames reach only by chance.
    int fastForward = 0;
    std::string screenshotWhen, holdKey;
    cl.Option("fast-forward", "SECONDS",
              "with a window: play the first SECONDS at full speed without drawing", &fastForward);
    cl.Option("screenshot-when", "MOMENT",
              "with --screenshot: save the first frame at dead, respawn, ended, reconnecting or "
              "lobby-error (the player dead a second, the respawn buttons up, the match over a "
              "second, the connection lost and the game getting back in, back on the connected "
              "lobby with the error up) and stop; --frames bounds the wait",
              &screenshotWhen);
    cl.Option("hold-key", "KEY", "with a window: hold a key down from the start (Tab: the scores)",
              &holdKey);
    std::string say;
    int emoticon = -1;
    cl.Option("say", "TEXT",
              "once the match is on, chat TEXT (Return, the text, Return); with --screenshot, "
              "save the first frame that shows it above the player",
              &say);
    cl.Option("emoticon", "N", "with --say: then click the chat's emoticon N (0-5)", &emoticon);
    std::string menuScreen;
    cl.Option("menu-screen", "NAME",
              "open the menu on a screen: loadout, shop, settings, lobby, result (as after a "
              "match won, with a reward drawn from the death match's table), create (the room "
              "dialog), matchmaking, or waiting-room (shown on joining a room; --create-room then "
              "makes a waiting room that its host starts)",
              &menuScreen);
    app::AddPlatformOptions(cl, platform);
    if (auto exit = cl.Parse(argc, argv)) return *exit;
    if (auto exit = app::CheckPlatformOptions(cl, platform)) return *exit;
    // Replaces the markers with -1, so it must run before play is copied into online and into the
    // world.
    if (auto exit = app::CheckMatchOptions(cl, play.bots, play.matchTime, play.matchKill))
        return *exit;
    // Counts the online ways to start. --quick-play with --join makes 2 and is refused, --join
    // with --offline makes 1 and is refused for the offline flag, and --connect goes with none of
    // them.
    const int steps = (quickPlay ? 1 : 0) + (createRoom.empty() ? 0 : 1) +
                      (joinRoom.empty() ? 0 : 1) + (matchMaking ? 1 : 0);
    if (steps > 1 || (steps == 1 && offline) || (connect && (steps > 0 || offline))) {
        std::fprintf(stderr,
                     "arena: choose one of --offline, --quick-play, --create-room, --join, "
                     "--matchmaking and --connect\n%s",
                     cl.Usage().c_str());
        return 2;
    }
    if (!server.empty() && !app::ParseAddress(server, online.host, online.port)) {
        std::fprintf(stderr, "arena: bad value '%s' for option '--server' (HOST:PORT)\n%s",
                     server.c_str(), cl.Usage().c_str());
        return 2;
    }
    if (online.maxPlayers < 0 || online.maxPlayers > 255) {
        std::fprintf(stderr, "arena: --players must be within 0 and 255\n%s", cl.Usage().c_str());
        return 2;
    }
    if (online.reconnectGrace < -1 || online.reconnectGrace > 120) {
        std::fprintf(stderr, "arena: --reconnect-grace must be within 0 and 120\n%s",
                     cl.Usage().c_str());
        return 2;
    }
    // Built from the --server address, so it must follow ParseAddress. It stands when --regions is
    // absent.
    platform.regions = {{"local", online.host, static_cast<uint16_t>(online.port)}};
    if (std::string bad; !regions.empty() && !app::ParseRegions(regions, platform.regions, bad)) {
        std::fprintf(stderr, "arena: bad region '%s' in '--regions' (NAME=HOST:PORT)\n%s",
                     bad.c_str(), cl.Usage().c_str());
        return 2;
    }
    // At most one of these holds after the check of steps, so their order does not matter.
    if (quickPlay) online.step = app::OnlineOptions::Step::QuickPlay;
    if (!createRoom.empty()) online.step = app::OnlineOptions::Step::CreateRoom;
    if (!joinRoom.empty()) online.step = app::OnlineOptions::Step::Join;
    if (matchMaking) online.step = app::OnlineOptions::Step::MatchMaking;
    // Only one of the two names can be set; both are empty for quick play and matchmaking.
    online.roomName = createRoom.empty() ? joinRoom : createRoom;
    online.play = play;
    online.waitingRoom = menuScreen == "waiting-room";
    const bool onlineRun = online.step != app::OnlineOptions::Step::None;
    // Online, the network's clocks are real: headless frames keep to real time.
    if (onlineRun) realtime = true;
    if (frames < 0 || fastForward < 0) {
        std::fprintf(stderr, "arena: --frames and --fast-forward must not be negative\n%s",
                     cl.Usage().c_str());
        return 2;
    }
    // Stays empty without the option. An unknown name gives empty as well, which the assignment
    // inside the condition catches.
    std::optional<app::ScreenshotMoment> moment;
    if (!screenshotWhen.empty() && !(moment = app::ScreenshotMomentFromName(screenshotWhen))) {
        std::fprintf(stderr, "arena: bad value '%s' for option '--screenshot-when'\n%s",
                     screenshotWhen.c_str(), cl.Usage().c_str());
        return 2;
    }
    std::optional<KeyCode> heldKey;
    if (!holdKey.empty() && !(heldKey = KeyCodeFromName(holdKey))) {
        std::fprintf(stderr, "arena: no key named '%s' for option '--hold-key'\n%s",
                     holdKey.c_str(), cl.Usage().c_str());
        return 2;
    }

    int windowWidth = 0, windowHeight = 0;
    // Both numbers must be read and lie within 200 and 8192: 1280 alone reads one and is refused,
    // as is 100x720 for its width.
    if (std::sscanf(windowSize.c_str(), "%dx%d", &windowWidth, &windowHeight) != 2 ||
        windowWidth < 200 || windowHeight < 200 || windowWidth > 8192 || windowHeight > 8192) {
        std::fprintf(stderr, "bad value '%s' for option '--window-size'\n%s", windowSize.c_str(),
                     cl.Usage().c_str());
        return 2;
    }

    // The checks above need no world, so their mistakes are reported before the preference store
    // is opened.
    auto world = app::MakeWorld(platform, "arena");
    if (!world) return 1;
    Debug::LogDebug("arena: seed " + std::to_string(platform.seed) + " (--seed " +
                    std::to_string(platform.seed) + " plays the same draws again)");
    world->Global<app::QuickPlay>() = play;

    std::unique_ptr<Window> window;
    if (!headless) {
        std::string error;
        window = Window::Open("Arena", windowWidth, windowHeight, error);
        if (!window) {
            // A window that cannot open is not fatal: the run goes on, and headless is set so that
            // the sound and the frame limit below follow.
            Debug::LogWarning("No window (" + error + "); running headless");
            headless = true;
        }
    }
    if (!screenshot.empty() && !window) {
        Debug::LogError("arena: --screenshot needs a window");
        return 1;
    }
    // A screenshot needs a last frame, so an open-ended run gets 60 frames, which is then also the
    // wait allowed for --screenshot-when.
    if (!screenshot.empty() && frames == 0) frames = 60;
    std::unique_ptr<app::GameView> view;
    if (window) {
        auto source = MakeSdlInputSource();
        // Each wrapper takes over the source before it, so a held key and the scripted chat can
        // work together.
        if (heldKey) source = app::HoldingKey(std::move(source), *heldKey);
        if (!say.empty()) source = app::SayingInChat(std::move(source), say, emoticon);
        InstallInputDevices(*world, std::move(source));
        std::string error;
        view = app::GameView::Create(error);
        // The world still runs without a view; the loop then only clears and presents the window.
        if (!view) Debug::LogWarning("Nothing will be drawn: " + error);
        InstallAdvertisementView(*world);
    }
    // Without a window there is no real input, so the chat script is laid over a null source.
    if (!window && !say.empty())
        InstallInputDevices(*world,
                            app::SayingInChat(std::make_unique<NullInputSource>(), say, emoticon));
    // Sound plays only with a window; a headless run keeps the null output, paused.
    AudioSystem& audio = AudioSystem::Ensure(*world);
    audio.SetHeadless(headless);
    if (!headless) audio.OpenOutput();
    // Comes after the window was tried, so a run that fell back to headless is limited too. A
    // match gets 216000 frames, an hour at 60 a second, and other runs get 600, which is 10
    // seconds of game time at the fixed step.
    if (headless && frames == 0) frames = offline || onlineRun ? 60 * 60 * 60 : 600;

    // Done in two parts: the screen is prepared before the menu scene loads and opened after, when
    // the scene is there. An unknown name stops the program here.
    if (!menuScreen.empty() && !app::PrepareMenuScreen(*world, menuScreen)) {
        std::fprintf(stderr, "arena: no menu screen named \"%s\"\n%s", menuScreen.c_str(),
                     cl.Usage().c_str());
        return 2;
    }
    if (!world->LoadSceneNow("menu")) return 1;
    if (!menuScreen.empty()) app::OpenMenuScreen(*world, menuScreen);
    if (touch) {
        World::Scope scope(*world);
        if (auto* devices = world->GetSystem<InputDevices>()) devices->SetMobilePlatform(true);
    }
    if (autopilot) app::InstallAutopilot(*world, platform.seed);
    // The rule is looked up in the world, so it cannot be checked with the other options above;
    // runs that start no match from the command line skip it.
    if ((offline || onlineRun) && !app::HasRule(*world, play.rule)) {
        std::fprintf(stderr, "arena: %s\n", app::UnknownRuleMessage(*world, play.rule).c_str());
        return 2;
    }
    if (offline && !app::StartOfflineMatch(*world, play)) return 1;
    // The lobby's buttons connect to the server the command line names.
    if (!onlineRun) app::StoreServer(*world, online);
    if (connect) app::ConnectFromLobby(*world, online);
    std::unique_ptr<app::OnlineSession> session;
    if (onlineRun) {
        session = std::make_unique<app::OnlineSession>(*world, online);
        // Headless, a failed start ends the run at once; with a window the program goes on to the
        // frame loop.
        if (session->Start() == app::OnlineSession::Status::Failed && headless) {
            std::fprintf(stderr, "arena: %s\n", session->error().c_str());
            return 1;
        }
    }

    if (window) {
        // The widgets take their places for the window from the first frame, drawn or not.
        if (UISystem* ui = UISystem::Of(*world))
            ui->SetScreenSize(window->width(), window->height());
        // Fixed steps of 1/60 second, so 5 seconds are 300 steps. This runs before the clock below
        // is first read, so the time it takes does not land in the first frame's dt.
        for (int i = 0; i < fastForward * 60; ++i) {
            if (!window->PumpEvents()) break;
            world->Step(frameSeconds);
        }
    }
    // leftMenu means the offline match was seen running, closed that the run was ended on purpose,
    // and sessionOver that the session's result is in and Update is not called again.
    bool leftMenu = false, closed = false, sessionOver = false;
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // 0 frames means no limit, which is left only with a window, as headless runs were given a
    // limit above.
    for (int frame = 0; frames == 0 || frame < frames; ++frame) {
        float dt = frameSeconds;
        // Measured time keeps a window or a real-time run in step with the clock. Other headless
        // runs keep the fixed 1/60 second, however fast the machine is.
        if (window || realtime) {
            auto now = Clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        // Events are pumped before the step, so that the step can act on this frame's input.
        if (window && !window->PumpEvents()) {
            closed = true;
            break;
        }
        world->Step(dt);
        if (world->Global<QuitRequest>().requested) {  // the menu's Quit button
            closed = true;
            break;
        }
        // With a window the game goes on after the result, so the flag keeps Update from being
        // called, and the error from being logged, on later frames.
        if (session && !sessionOver && session->Update() != app::OnlineSession::Status::Running) {
            sessionOver = true;
            if (session->status() == app::OnlineSession::Status::Failed)
                Debug::LogError("arena: " + session->error());
            // Headless, nobody can read a dialog: the run ends with the result.
            if (!window) break;
        }
        if (offline) {
            // The menu may still be the active scene in the first frames, so being in the menu
            // means the end only after another scene has been seen.
            if (!leftMenu && world->activeSceneName() != "menu") {
                leftMenu = true;
                Debug::Log("arena: the match is on (" + play.rule + " in scene \"" +
                           world->activeSceneName() + "\")");
            }
            // The match is over once its end countdown brought the player back to the menu.
            if (leftMenu && world->activeSceneName() == "menu") break;
        }
        if (window) {
            window->Clear(Color(0.08f, 0.09f, 0.12f, 1));
            if (view) view->Draw(*world, window->width(), window->height());
            // A named moment takes precedence; without one, --say waits for the chat to show,
            // including the emoticon if one was asked for.
            bool atMoment = (moment && app::AtScreenshotMoment(*world, *moment)) ||
                            (!moment && !say.empty() && app::ChatShows(*world, emoticon >= 0));
            // With 60 frames the last is number 59, so frame + 1 == frames marks it. With
            // --screenshot the picture is still saved then, even though the moment never came.
            if (moment && !atMoment && frame + 1 == frames)
                Debug::LogWarning("arena: no " + screenshotWhen + " moment within the frames");
            if (!screenshot.empty() && (atMoment || frame + 1 == frames)) {
                std::string error;
                if (window->SavePng(screenshot, error))
                    Debug::Log("arena: saved " + screenshot);
                else
                    Debug::LogError("arena: " + error);
            }
            window->Present();
            // Without --screenshot, reaching the moment does not stop the run and the match plays
            // on.
            if (atMoment && !screenshot.empty()) {
                closed = true;  // as a person closing the window there
                break;
            }
        } else if (realtime) {
            // Waits until 1/60 second after the frame began: a 5 ms step sleeps about 11.7 ms, and
            // a step that took longer does not sleep at all.
            std::this_thread::sleep_until(last + std::chrono::duration<float>(frameSeconds));
        }
    }
    // A match that ended in the last frame leaves its reward pending for the menu's handler,
    // which would start a frame later: it reaches the store here instead.
    MatchRewardHandler::GrantPending(*world);
    Debug::Log("arena: ran " + std::to_string(world->time().frameCount) +
               " frames, now in scene \"" + world->activeSceneName() + "\"");
    if (session) {
        // The scores of a played match are printed before the status is judged, so a failed
        // session shows them too.
        if (session->played()) PrintScores(*world);
        if (session->status() == app::OnlineSession::Status::Failed) return 1;
        // A person may close the window at any time, so only a run without one must reach the end
        // of its match.
        if (!window && session->status() != app::OnlineSession::Status::Finished) {
            Debug::LogError("arena: the online match did not finish within the frame limit");
            return 1;
        }
    }
    if (offline) {
        PrintScores(*world);
        // A person closing the window ends the game normally, wherever the match stood; so
        // does a screenshot taken of the match.
        if (!closed && screenshot.empty() && (!leftMenu || world->activeSceneName() != "menu")) {
            Debug::LogError("arena: the offline match did not finish within the frame limit");
            return 1;
        }
    }
    return 0;
}
