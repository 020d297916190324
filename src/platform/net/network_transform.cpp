#include "platform/net/network_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/fields.h"
#include "platform/engine/world.h"

namespace arena {

namespace {

constexpr uint8_t kStateFormat = 1;
constexpr uint8_t kTeleportFlag = 0x80;
constexpr size_t kStateBytes = 1 + 12 + 4 + 6;
constexpr float kPositionScale = 1000.0f;           // millimetres
constexpr float kVelocityScale = 100.0f;            // centimetres per second
constexpr float kSmallestThreeRange = 0.70710678f;  // the three smaller components lie within ±1/√2
constexpr float kRotationSteps = 1023.0f;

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

}  // namespace

void NetworkTransform::EncodeState(Vector3 position, Quaternion rotation, Vector3 velocity,
                                   std::vector<uint8_t>& out, bool teleport) {
    out.push_back(kStateFormat | (teleport ? kTeleportFlag : 0));
    for (int i = 0; i < 3; ++i)
        Put(out, QuantizePosition(position[i]));
    Put(out, PackRotation(rotation));
    for (int i = 0; i < 3; ++i)
        Put(out, QuantizeVelocity(velocity[i]));
}

bool NetworkTransform::DecodeState(std::span<const uint8_t> state, Vector3& position,
                                   Quaternion& rotation, Vector3& velocity, bool* teleport) {
    if (state.size() != kStateBytes || (state[0] & ~kTeleportFlag) != kStateFormat) return false;
    if (teleport) *teleport = (state[0] & kTeleportFlag) != 0;
    const uint8_t* p = state.data() + 1;
    for (int i = 0; i < 3; ++i)
        position[i] = static_cast<float>(Take<int32_t>(p)) / kPositionScale;
    rotation = UnpackRotation(Take<uint32_t>(p));
    for (int i = 0; i < 3; ++i)
        velocity[i] = static_cast<float>(Take<int16_t>(p)) / kVelocityScale;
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
        // The shortest recent gap, creeping up slowly so that a sender that slows down is seen.
        interval_ = interval_ <= 0 || gap < interval_ ? gap : interval_ + (gap - interval_) * 0.01;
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
