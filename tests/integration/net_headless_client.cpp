// A headless room-service client run as its own process by the integration tests: it connects,
// creates or joins a room, sends a "Tick" remote call to all every few frames and prints what it
// sees, one event per line, until it is killed or --frames run out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/net/room_client.h"

using namespace arena::net;

namespace {

// One object serves as both room callbacks and object handler, so room events and remote calls
// come out through the same Line, in the order they are delivered.
struct Printer : RoomCallbacks, RoomObjectHandler {
    void Line(const std::string& s) {
        std::printf("%s\n", s.c_str());
        // Stdout to a pipe is buffered in blocks, so without the flush a reader would wait for
        // lines, and those still buffered would be lost when the process is killed.
        std::fflush(stdout);
    }
    void OnConnectedToMaster() override { Line("connected"); }
    void OnJoinedRoom() override { Line("joined"); }
    void OnCreateRoomFailed(int16_t, const std::string& m) override { Line("create failed " + m); }
    void OnJoinRoomFailed(int16_t, const std::string& m) override { Line("join failed " + m); }
    void OnPlayerEnteredRoom(const NetworkPlayer& p) override {
        Line("entered " + std::to_string(p.actorNumber));
    }
    void OnMasterClientSwitched(const NetworkPlayer& p) override {
        Line("master " + std::to_string(p.actorNumber));
    }
    void OnDisconnected(DisconnectCause c) override {
        Line(std::string("disconnected ") + DisconnectCauseName(c));
    }
    void OnRpc(const RpcEvent& e) override {
        Line("rpc " + e.method + " from " + std::to_string(e.sender));
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", room = "it", nickname = "headless", appId = "arena";
    int port = 5055;
    long frames = 100000;
    bool create = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i onto the value, so the loop's own ++i then steps past it. With "--port 7000" at
        // 1 and 2, i becomes 2 here and 3 on the next round. A flag given last exits with 2, like
        // an unknown one.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port") {
            port = std::atoi(next().c_str());
        } else if (a == "--room") {
            room = next();
        } else if (a == "--nickname") {
            nickname = next();
        } else if (a == "--app-id") {
            appId = next();
        } else if (a == "--frames") {
            frames = std::atol(next().c_str());
        } else if (a == "--create") {
            create = true;
        } else {
            std::fprintf(
                stderr,
                "usage: net_headless_client [--port N] [--room NAME] [--create] [--nickname N]\n");
            return 2;
        }
    }
    ClientSettings settings;
    settings.appId = appId;
    settings.nickname = nickname;
    // Processes started with the same nickname also present the same user id.
    settings.userId = nickname;
    RoomClient client(settings);
    Printer printer;
    client.AddCallbacks(&printer);
    client.SetObjectHandler(&printer);
    client.ConnectToMaster(host, static_cast<uint16_t>(port));
    auto start = std::chrono::steady_clock::now();
    bool asked = false;
    int ticks = 0;
    // Each frame sleeps at least 10 ms, so the default 100000 frames last 1000 seconds or more.
    for (long f = 0; f < frames; ++f) {
        double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        client.Service(now);
        client.DispatchIncoming();
        if (client.State() == ClientState::ConnectedToMaster && !asked) {
            // Set before the request, so later frames still in this state do not repeat it. A
            // refused create or join is printed but not tried again.
            asked = true;
            if (create) {
                client.CreateRoom(room, RoomOptions{});
            } else {
                client.JoinRoom(room);
            }
        }
        // At most about ten calls a second. The counter moves only on a send: joining at frame 34
        // sends 0 at frame 40 and 1 at frame 50.
        if (client.InRoom() && f % 10 == 0)
            client.SendRpc(999, "Tick", RpcTarget::All, 0, {NetValue(ticks++)});
        // Being disconnected ends the run only after a room was asked for; before that the loop
        // keeps going until the frames run out.
        if (client.State() == ClientState::Disconnected && asked) break;
        // Comes after the room request and the Tick, so both are queued before this frame's flush.
        client.Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
