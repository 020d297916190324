// Keeps a network object's position and rotation in step across the room. The controlling
// client (the owner; the master for room objects) sends position, rotation and velocity at the
// serialisation rate, unreliable and quantised (repeated only once a second while the object
// rests); the others play them back a little behind
// (interpolating between the buffered states) and run on with the last velocity for a short
// while when updates are lost. A teleport (a respawn, a drop-in, any jump too far for the
// velocities to explain) is not slid over: the copy holds its place until the playback reaches
// the jump, then snaps.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/game_object.h"
#include "platform/net/network_view.h"

namespace arena {

class NetworkTransform : public Behaviour, public NetworkObservable {
public:
    // How far behind the newest state playback runs, in seconds: about one and a half
    // serialisation intervals, so that one late or lost update does not stall it.
    float interpolationDelay = 0.15f;
    // How long to run on with the last velocity after the newest state, in seconds.
    float maxExtrapolation = 0.25f;
    // The owner marks a move as a teleport when it is longer than teleportDistance and faster
    // than teleportSpeed; the others also snap when two states lie further apart than the
    // velocities explain, by more than teleportDistance (the marked state may be lost).
    float teleportDistance = 3.0f;
    float teleportSpeed = 50.0f;

    void WriteState(std::vector<uint8_t>& out) override;
    void ReadState(std::span<const uint8_t> state, double senderTime) override;
    void Update() override;

    // The velocity last measured (owner) or received (others).
    Vector3 velocity() const { return velocity_; }
    size_t bufferedStates() const { return buffer_.size(); }

    // The wire form of one state, 12 to 23 bytes: a head byte (format, teleport mark, and which
    // forms follow), position in millimetres (24 bits per axis within about ±8.4 km, else 32),
    // rotation as a 16-bit angle about the up axis when that is all it is (else the smallest
    // three components in 10 bits each), velocity in centimetres per second (left out when
    // zero, and its vertical part when that is zero). docs/protocol.md lays it out.
    static void EncodeState(Vector3 position, Quaternion rotation, Vector3 velocity,
                            std::vector<uint8_t>& out, bool teleport = false);
    static bool DecodeState(std::span<const uint8_t> state, Vector3& position, Quaternion& rotation,
                            Vector3& velocity, bool* teleport = nullptr);

private:
    struct Snapshot {
        double time;
        Vector3 position;
        Quaternion rotation;
        Vector3 velocity;
        bool teleport = false;  // reached by a jump, not a move
        double snapAt = 0;      // teleport: when the copy jumps to it
    };
    std::deque<Snapshot> buffer_;
    Vector3 velocity_{0};
    double interval_ = 0;  // the sender's serialisation interval, as the shortest recent gap
    Vector3 lastPosition_{0};
    double lastWriteTime_ = -1;
    std::vector<uint8_t> lastSent_;  // owner: the last state that went out, and when
    double lastSentTime_ = -1;
};

void RegisterNetworkTransform(ComponentRegistry& registry);

}  // namespace arena
