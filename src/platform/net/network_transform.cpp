#include "platform/net/network_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/engine/fields.h"
#include "platform/engine/world.h"

namespace arena {

namespace {

// The first byte: the format in the low three bits, then what the state holds.
constexpr uint8_t kStateFormat = 2;
constexpr uint8_t kFormatMask = 0x07;
constexpr uint8_t kVerticalVelocityFlag = 0x08;  // vertical velocity present (not zero)
constexpr uint8_t kVelocityFlag = 0x10;          // velocity present (not zero)
constexpr uint8_t kFullRotationFlag = 0x20;      // any rotation, not a turn about the up axis
constexpr uint8_t kWidePositionFlag = 0x40;      // a coordinate beyond the narrow range
constexpr uint8_t kTeleportFlag = 0x80;
constexpr float kPositionScale = 1000.0f;          // millimetres
constexpr int32_t kNarrowPositionLimit = 8388607;  // 24 bits signed: about ±8.4 km
constexpr float kVelocityScale = 100.0f;           // centimetres per second
constexpr float kSmallestThreeRange = 0.70710678f;  // the three smaller components lie within ±1/√2
constexpr float kRotationSteps = 1023.0f;
constexpr float kYawSteps = 65536.0f;
// A rotation whose tilt components are below this (unit quaternion) is a turn about the up axis.
constexpr float kYawOnlyTolerance = 1e-5f;
// At rest the owner repeats its state this often, for joiners and lost updates.
constexpr double kRestRepeatSeconds = 1.0;

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // little-endian hosts
    out.insert(out.end(), b, b + sizeof(T));
}
template <class T>
T Take(const uint8_t*& p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
}

int32_t QuantizePosition(float v) {
    double q = std::round(static_cast<double>(v) * kPositionScale);
    return static_cast<int32_t>(std::clamp(q, -2147483647.0, 2147483647.0));
}
void PutInt24(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u >> 16));
}
int32_t TakeInt24(const uint8_t*& p) {
    uint32_t u = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    p += 3;
    if (u & 0x800000u) u |= 0xff000000u;  // sign
    return static_cast<int32_t>(u);
}
int16_t QuantizeVelocity(float v) {
    float q = std::round(v * kVelocityScale);
    return static_cast<int16_t>(std::clamp(q, -32767.0f, 32767.0f));
}

uint32_t PackRotation(Quaternion q) {
    float c[4] = {q.x, q.y, q.z, q.w};
    float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    if (!(length > 1e-6f)) return 3u << 30;  // identity
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    float sign = c[largest] < 0 ? -1.0f : 1.0f;  // q and -q are the same rotation
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        float v = std::clamp(c[i] * sign / length / kSmallestThreeRange, -1.0f, 1.0f);
        uint32_t bits = static_cast<uint32_t>(std::lround((v * 0.5f + 0.5f) * kRotationSteps));
        packed |= (bits & 0x3ff) << shift;
        shift -= 10;
    }
    return packed;
}

Quaternion UnpackRotation(uint32_t packed) {
    int largest = static_cast<int>(packed >> 30);
    float c[4];
    float sum = 0;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        float bits = static_cast<float>((packed >> shift) & 0x3ff);
        c[i] = (bits / kRotationSteps * 2.0f - 1.0f) * kSmallestThreeRange;
        sum += c[i] * c[i];
        shift -= 10;
    }
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return glm::normalize(Quaternion(c[3], c[0], c[1], c[2]));
}

// A turn about the up axis only, as characters make: its angle, else nothing.
std::optional<uint16_t> YawOf(Quaternion q) {
    float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(length > 1e-6f)) return uint16_t{0};
    if (std::fabs(q.x) > kYawOnlyTolerance * length || std::fabs(q.z) > kYawOnlyTolerance * length)
        return std::nullopt;
    // The half angle, in steps of a half turn; q and -q are the same rotation, so a half turn
    // more (the wrap) is the same too.
    double half = std::atan2(static_cast<double>(q.y), static_cast<double>(q.w));
    long steps = std::lround(half / M_PI * kYawSteps);
    return static_cast<uint16_t>(static_cast<uint32_t>(steps) & 0xffffu);
}

}  // namespace

void NetworkTransform::EncodeState(Vector3 position, Quaternion rotation, Vector3 velocity,
                                   std::vector<uint8_t>& out, bool teleport) {
    int32_t p[3];
    bool wide = false;
    for (int i = 0; i < 3; ++i) {
        p[i] = QuantizePosition(position[i]);
        wide = wide || p[i] > kNarrowPositionLimit || p[i] < -kNarrowPositionLimit;
    }
    int16_t v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = QuantizeVelocity(velocity[i]);
    const std::optional<uint16_t> yaw = YawOf(rotation);
    const bool moving = v[0] != 0 || v[1] != 0 || v[2] != 0;
    uint8_t head = kStateFormat;
    if (teleport) head |= kTeleportFlag;
    if (wide) head |= kWidePositionFlag;
    if (!yaw) head |= kFullRotationFlag;
    if (moving) head |= kVelocityFlag;
    if (v[1] != 0) head |= kVerticalVelocityFlag;
    out.push_back(head);
    for (int i = 0; i < 3; ++i) {
        if (wide) {
            Put(out, p[i]);
        } else {
            PutInt24(out, p[i]);
        }
    }
    if (yaw) {
        Put(out, *yaw);
    } else {
        Put(out, PackRotation(rotation));
    }
    if (moving) {
        Put(out, v[0]);
        if (v[1] != 0) Put(out, v[1]);
        Put(out, v[2]);
    }
}

bool NetworkTransform::DecodeState(std::span<const uint8_t> state, Vector3& position,
                                   Quaternion& rotation, Vector3& velocity, bool* teleport) {
    if (state.empty() || (state[0] & kFormatMask) != kStateFormat) return false;
    const uint8_t head = state[0];
    const bool wide = head & kWidePositionFlag, full = head & kFullRotationFlag;
    const bool moving = head & kVelocityFlag, vertical = head & kVerticalVelocityFlag;
    if (vertical && !moving) return false;
    const size_t size = 1 + (wide ? 12 : 9) + (full ? 4 : 2) + (moving ? (vertical ? 6 : 4) : 0);
    if (state.size() != size) return false;
    if (teleport) *teleport = (head & kTeleportFlag) != 0;
    const uint8_t* p = state.data() + 1;
    for (int i = 0; i < 3; ++i) {
        const int32_t q = wide ? Take<int32_t>(p) : TakeInt24(p);
        position[i] = static_cast<float>(q) / kPositionScale;
    }
    if (full) {
        rotation = UnpackRotation(Take<uint32_t>(p));
    } else {
        const double half = static_cast<double>(Take<uint16_t>(p)) / kYawSteps * M_PI;
        rotation = Quaternion(static_cast<float>(std::cos(half)), 0.0f,
                              static_cast<float>(std::sin(half)), 0.0f);
    }
    velocity = Vector3(0);
    if (moving) {
        velocity.x = static_cast<float>(Take<int16_t>(p)) / kVelocityScale;
        if (vertical) velocity.y = static_cast<float>(Take<int16_t>(p)) / kVelocityScale;
        velocity.z = static_cast<float>(Take<int16_t>(p)) / kVelocityScale;
    }
    return true;
}

void NetworkTransform::WriteState(std::vector<uint8_t>& out) {
    double now = world().time().realtimeSinceStartup;
    Vector3 position = transform().position();
    bool teleport = false;
    if (lastWriteTime_ >= 0 && now > lastWriteTime_) {
        float moved = Math::Distance(position, lastPosition_);
        float seconds = static_cast<float>(now - lastWriteTime_);
        teleport = moved > teleportDistance && moved > teleportSpeed * seconds;
        // A jump has no velocity to run on with.
        velocity_ = teleport ? Vector3(0) : (position - lastPosition_) / seconds;
    }
    lastPosition_ = position;
    lastWriteTime_ = now;
    buffer_.clear();  // the controller does not play back
    EncodeState(position, transform().rotation(), velocity_, out, teleport);
    // Nothing changed since the last state sent: the others hold the copy where it is, so the
    // state is repeated only now and then (for joiners, and in case the last one was lost).
    if (out == lastSent_ && now - lastSentTime_ < kRestRepeatSeconds) {
        out.clear();
        return;
    }
    lastSent_ = out;
    lastSentTime_ = now;
}

void NetworkTransform::ReadState(std::span<const uint8_t> state, double senderTime) {
    Snapshot s{senderTime, {}, {}, {}};
    if (!DecodeState(state, s.position, s.rotation, s.velocity, &s.teleport)) {
        Debug::LogWarning("NetworkTransform on " + gameObject().name() +
                          ": state of an unknown form ignored");
        return;
    }
    // Unreliable and sequenced: an update older than the newest one is stale.
    if (!buffer_.empty() && s.time <= buffer_.back().time) return;
    s.snapAt = s.time;
    if (!buffer_.empty()) {
        const Snapshot& last = buffer_.back();
        double gap = s.time - last.time;
        // The owner sends nothing while its object rests (but a repeat now and then): the copy
        // stayed put until the interval before this state, rather than sliding from the last one
        // across the quiet time. Such gaps say nothing of the sender's rate.
        const bool rested = interval_ > 0 && gap > 2.5 * interval_ && last.velocity == Vector3(0);
        if (rested) {
            Snapshot held = last;
            held.time = held.snapAt = s.time - interval_;
            held.teleport = false;
            buffer_.push_back(held);
        } else {
            // The shortest recent gap, creeping up slowly so that a sender that slows down is
            // seen.
            interval_ =
                interval_ <= 0 || gap < interval_ ? gap : interval_ + (gap - interval_) * 0.01;
        }
        if (!s.teleport) {
            // Further than the reported velocities carry in the time between: a jump whose
            // marked state was lost, so it came an interval before this one.
            float speed = std::max(Math::Magnitude(last.velocity), Math::Magnitude(s.velocity));
            float reach = speed * static_cast<float>(gap) * 1.5f;
            s.teleport = Math::Distance(s.position, last.position) > reach + teleportDistance;
            s.snapAt = std::max(last.time, s.time - interval_);
        }
    }
    buffer_.push_back(s);
    while (buffer_.size() > 32)
        buffer_.pop_front();
}

void NetworkTransform::Update() {
    NetworkView* view = GetComponent<NetworkView>();
    if (buffer_.empty() || !view || view->IsMine()) return;
    double renderTime = world().time().realtimeSinceStartup - interpolationDelay;
    // Keep one state at or before the playback time, and everything after it.
    while (buffer_.size() >= 2 && buffer_[1].time <= renderTime)
        buffer_.pop_front();
    const Snapshot& a = buffer_.front();
    Vector3 position;
    Quaternion rotation;
    if (renderTime <= a.time) {
        position = a.position;
        rotation = a.rotation;
        velocity_ = a.velocity;
    } else if (buffer_.size() >= 2 && buffer_[1].teleport) {
        // Nothing to slide along before a jump: stay until the playback reaches it, then snap.
        const Snapshot& at = renderTime >= buffer_[1].snapAt ? buffer_[1] : a;
        position = at.position;
        rotation = at.rotation;
        velocity_ = at.velocity;
    } else if (buffer_.size() >= 2) {
        const Snapshot& b = buffer_[1];
        float t = static_cast<float>((renderTime - a.time) / (b.time - a.time));
        position = Math::Lerp(a.position, b.position, t);
        rotation = Math::Slerp(a.rotation, b.rotation, t);
        velocity_ = Math::Lerp(a.velocity, b.velocity, t);
    } else {
        // Past the newest state: run on briefly, then hold.
        float ahead = static_cast<float>(std::min<double>(renderTime - a.time, maxExtrapolation));
        position = a.position + a.velocity * ahead;
        rotation = a.rotation;
        velocity_ = a.velocity;
    }
    transform().SetPositionAndRotation(position, rotation);
}

void RegisterNetworkTransform(ComponentRegistry& registry) {
    registry.Register<NetworkTransform>(
        "NetworkTransform", [](FieldReader& r, NetworkTransform& t) {
            r("interpolationDelay", t.interpolationDelay)("maxExtrapolation", t.maxExtrapolation)(
                "teleportDistance", t.teleportDistance)("teleportSpeed", t.teleportSpeed);
        });
}

}  // namespace arena
