/*
 * Turns the raw events of a device source into state that holds still for one frame, then answers
 * queries from that state. BeginFrame drops last frame's leftovers, polls the source, applies the
 * events in order and steps the axes last, because they read the finished key and mouse state. Key
 * presses and releases are stored as frame numbers and compared with the current one, so they
 * expire without being cleared. The touch list and the list of source fingers run in parallel and
 * must change together. The static functions at the end forward to the current world's devices and
 * fall back to neutral values.
 */
#include "platform/input/input_devices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace arena {

namespace {
// The source finger of the touch the mouse makes while the mobile switch is on.
constexpr int64_t MOUSE_FINGER = std::numeric_limits<int64_t>::min();

// Gives the slot of a key in keys_, or -1 for code 0 and codes outside the table. Callers treat -1
// as a key that is up and ignore presses of it, so a bad code can't index out of bounds.
int Index(KeyCode key) {
    int value = static_cast<int>(key);
    return value > 0 && value < KEY_CODE_COUNT ? value : -1;
}
}  // namespace

// A null source becomes a NullInputSource, so the other methods can use source_ without a check.
InputDevices::InputDevices(std::unique_ptr<InputDeviceSource> source, InputMap map)
    : source_(source ? std::move(source) : std::make_unique<NullInputSource>()),
      map_(std::move(map)) {
    IndexMap();
}

// Held keys, touches and axes stay as they are; this changes just where later events come from.
void InputDevices::SetSource(std::unique_ptr<InputDeviceSource> source) {
    source_ = source ? std::move(source) : std::make_unique<NullInputSource>();
}

void InputDevices::SetMap(InputMap map) {
    map_ = std::move(map);
    IndexMap();
}

// Must run after each change of map_, since the indexes hold positions in its vectors and axes_
// needs one entry per axis. try_emplace keeps the first of two equal names, which is also the one
// FindAxis and FindButton return.
void InputDevices::IndexMap() {
    axisIndex_.clear();
    buttonIndex_.clear();
    for (size_t i = 0; i < map_.axes.size(); ++i)
        axisIndex_.try_emplace(map_.axes[i].name, i);
    for (size_t i = 0; i < map_.buttons.size(); ++i)
        buttonIndex_.try_emplace(map_.buttons[i].name, i);
    axes_.assign(map_.axes.size(), AxisState{});
}

// A set override wins even when it is false, so the mobile behaviour can be switched off on a real
// device too.
bool InputDevices::isMobilePlatform() const {
    return mobileOverride_ ? *mobileOverride_ : source_->IsMobilePlatform();
}

// ---- frame -------------------------------------------------------------------------------------

void InputDevices::BeginFrame(World& world) {
    // Set before any event is applied, because PressKey and ReleaseKey stamp keys with it.
    frame_ = world.time().frameCount;

    // Touches that ended last frame go; the others stand still until an event moves them.
    for (size_t i = touches_.size(); i-- > 0;) {
        // The loop runs backwards so that an erase doesn't shift entries still to be visited.
        if (touches_[i].phase == TouchPhase::Ended) {
            touches_.erase(touches_.begin() + static_cast<long>(i));
            touchSources_.erase(touchSources_.begin() + static_cast<long>(i));
        } else {
            // This covers touches that began last frame as well, so Began lasts a single frame.
            touches_[i].phase = TouchPhase::Stationary;
            touches_[i].deltaPosition = Vector2(0);
        }
    }
    // Movement and scroll are sums over one frame's events and restart here; mousePosition_
    // carries over.
    mouseDelta_ = Vector2(0);
    mouseScroll_ = Vector2(0);
    inputString_.clear();
    events_.clear();

    // Lifts the simulated finger if the switch went off while it was down. It has to follow both
    // the removal loop and events_.clear(), or the ended touch and its TouchUp event would be gone
    // before anyone could read them.
    if (mouseTouchActive_ && !(isMobilePlatform() && mouseSimulatesTouch_))
        EndTouch(MOUSE_FINGER, mousePosition_, true);

    polled_.clear();
    // Polled events get their own list because Apply appends to events_, which would invalidate a
    // loop over that vector.
    source_->Poll(polled_);
    for (const InputEvent& e : polled_)
        Apply(e);
    polled_.clear();

    // Unscaled time keeps the axes independent of the game's time scale, and the clamp keeps a
    // negative delta from turning the smoothing steps around.
    UpdateAxes(std::max(0.0f, world.time().unscaledDeltaTime));
}

// The event is recorded before it takes effect, so a touch made up from it follows it in events_.
// Repeats that change no state are recorded too.
void InputDevices::Apply(const InputEvent& e) {
    events_.push_back(e);
    // Decides only whether a touch may begin. Moves and releases go by mouseTouchActive_ instead,
    // so a touch already begun is followed to its end.
    bool simulateTouch = isMobilePlatform() && mouseSimulatesTouch_ && !e.fromTouch;
    switch (e.type) {
        case InputEvent::Type::KeyDown:
            // Codes from Mouse0 upward count as mouse buttons and carry a pointer position. It is
            // taken before the repeat check, so even an ignored report updates the pointer.
            if (e.key >= KeyCode::Mouse0) mousePosition_ = e.position;
            if (GetKey(e.key)) break;  // key repeat, or a second report of the same press
            PressKey(e.key);
            if (e.key == KeyCode::Mouse0 && simulateTouch && !mouseTouchActive_)
                BeginTouch(MOUSE_FINGER, e.position, true);
            break;
        case InputEvent::Type::KeyUp:
            if (e.key >= KeyCode::Mouse0) mousePosition_ = e.position;
            if (!GetKey(e.key)) break;  // never seen going down (pressed before we looked)
            ReleaseKey(e.key);
            if (e.key == KeyCode::Mouse0 && mouseTouchActive_ && !e.fromTouch)
                EndTouch(MOUSE_FINGER, e.position, true);
            break;
        case InputEvent::Type::MouseMotion:
            mousePosition_ = e.position;
            // Several motions in one frame add up: x deltas of 3 and -1 give 2.
            mouseDelta_ += e.delta;
            if (mouseTouchActive_ && !e.fromTouch) MoveTouch(MOUSE_FINGER, e.position, true);
            break;
        case InputEvent::Type::MouseWheel:
            mouseScroll_ += e.delta;
            break;
        case InputEvent::Type::TouchDown:
            BeginTouch(e.finger, e.position, false);
            break;
        case InputEvent::Type::TouchMove:
            MoveTouch(e.finger, e.position, false);
            break;
        case InputEvent::Type::TouchUp:
            EndTouch(e.finger, e.position, false);
            break;
        case InputEvent::Type::Text:
            inputString_ += e.text;
            break;
        case InputEvent::Type::FocusLost:
            // Releasing through ReleaseKey makes GetKeyUp report these keys this frame. Slot 0 is
            // skipped because Index never hands it out.
            for (int k = 1; k < KEY_CODE_COUNT; ++k) {
                if (keys_[k].held) ReleaseKey(static_cast<KeyCode>(k));
            }
            // The loop above bypasses the KeyUp case, so the simulated finger needs its own
            // release, at the last known pointer position.
            if (mouseTouchActive_) EndTouch(MOUSE_FINGER, mousePosition_, true);
            break;
    }
}

// downFrame outlives the release. A key tapped within frame 12 ends with held false and both
// frames at 12, so GetKey is false while GetKeyDown and GetKeyUp are true.
void InputDevices::PressKey(KeyCode key) {
    int i = Index(key);
    if (i < 0) return;
    keys_[i].held = true;
    keys_[i].downFrame = frame_;
}

void InputDevices::ReleaseKey(KeyCode key) {
    int i = Index(key);
    if (i < 0) return;
    keys_[i].held = false;
    keys_[i].upFrame = frame_;
}

// ---- touches -----------------------------------------------------------------------------------

static InputEvent MadeUpTouch(InputEvent::Type type, const Touch& touch) {
    // The event carries the fingerId from the touch list, not MOUSE_FINGER, so a reader of
    // events() can match it to an entry of touches().
    InputEvent e;
    e.type = type;
    e.finger = touch.fingerId;
    e.position = touch.position;
    e.fromMouse = true;
    return e;
}

void InputDevices::BeginTouch(int64_t source, Vector2 position, bool fromMouse) {
    auto it = std::find(touchSources_.begin(), touchSources_.end(), source);
    // An entry that ended this frame stays listed until the next one, so it doesn't count as down:
    // the same finger landing again gets a new touch with another id.
    if (it != touchSources_.end() &&
        touches_[it - touchSources_.begin()].phase != TouchPhase::Ended) {
        MoveTouch(source, position, fromMouse);  // a finger reported down twice
        return;
    }
    // With ids 0, 1 and 3 listed, the loop stops at index 2, where 3 differs from 2, and the new
    // touch takes id 2 at that index. Touches that ended this frame still occupy their ids.
    int id = 0;  // lowest free; the list is kept ordered by id
    size_t at = 0;
    while (at < touches_.size() && touches_[at].fingerId == id) {
        ++id;
        ++at;
    }
    Touch touch;
    touch.fingerId = id;
    touch.position = position;
    touch.phase = TouchPhase::Began;
    touches_.insert(touches_.begin() + static_cast<long>(at), touch);
    // Inserted at the same index as the touch, since MoveTouch and EndTouch pair the two lists by
    // position.
    touchSources_.insert(touchSources_.begin() + static_cast<long>(at), source);
    if (fromMouse) {
        mouseTouchActive_ = true;
        events_.push_back(MadeUpTouch(InputEvent::Type::TouchDown, touch));
    }
}

// Moves of a finger that isn't down are ignored.
void InputDevices::MoveTouch(int64_t source, Vector2 position, bool fromMouse) {
    for (size_t i = 0; i < touches_.size(); ++i) {
        Touch& t = touches_[i];
        if (touchSources_[i] != source || t.phase == TouchPhase::Ended) continue;
        // Needs the old position, so it comes before the assignment. Going from (10,10) to (14,10)
        // to (15,12) in one frame gives a delta of (5,2).
        t.deltaPosition += position - t.position;
        t.position = position;
        // A touch that moves in its first frame stays Began, so that readers of the phase don't
        // miss its start.
        if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
        if (fromMouse) events_.push_back(MadeUpTouch(InputEvent::Type::TouchMove, t));
        return;
    }
}

// Marks the touch instead of removing it, so that it can be read until the next BeginFrame. A
// touch that begins and ends in one frame is listed just as Ended; its start is found in events().
void InputDevices::EndTouch(int64_t source, Vector2 position, bool fromMouse) {
    for (size_t i = 0; i < touches_.size(); ++i) {
        Touch& t = touches_[i];
        if (touchSources_[i] != source || t.phase == TouchPhase::Ended) continue;
        t.deltaPosition += position - t.position;
        t.position = position;
        t.phase = TouchPhase::Ended;
        if (fromMouse) {
            mouseTouchActive_ = false;
            events_.push_back(MadeUpTouch(InputEvent::Type::TouchUp, t));
        }
        return;
    }
}

// ---- axes --------------------------------------------------------------------------------------

bool InputDevices::AnyHeld(const std::vector<KeyCode>& keys) const {
    // An empty list counts as not held, so an axis without negative keys pushes one way only.
    for (KeyCode k : keys) {
        if (GetKey(k)) return true;
    }
    return false;
}

void InputDevices::UpdateAxes(float dt) {
    for (size_t i = 0; i < map_.axes.size(); ++i) {
        const InputAxisSetting& s = map_.axes[i];
        AxisState& a = axes_[i];
        float sign = s.invert ? -1.0f : 1.0f;
        switch (s.source) {
            case InputAxisSource::Keys: {
                // Holding both directions cancels to 0, which lets the axis fall back by gravity
                // as if nothing were held.
                float target = sign * (static_cast<float>(AnyHeld(s.positive)) -
                                       static_cast<float>(AnyHeld(s.negative)));
                a.raw = target;
                if (target != 0) {
                    // A negative product means the value is still on the other side. At 0.8 with
                    // target -1, sensitivity 3 and dt 0.1, snap gives -0.3 this frame; without it
                    // the value glides to 0.5.
                    if (s.snap && a.value * target < 0) a.value = 0;
                    a.value = Math::MoveTowards(a.value, target, s.sensitivity * dt);
                } else {
                    a.value = Math::MoveTowards(a.value, 0, s.gravity * dt);
                }
                break;
            }
            case InputAxisSource::MouseX:
                // The delta already covers the whole frame, so dt is left out. The result isn't
                // limited to 1: a movement of 4 with sensitivity 0.5 and invert gives -2.
                a.raw = a.value = sign * mouseDelta_.x * s.sensitivity;
                break;
            case InputAxisSource::MouseY:
                a.raw = a.value = sign * mouseDelta_.y * s.sensitivity;
                break;
            case InputAxisSource::MouseWheel:
                a.raw = a.value = sign * mouseScroll_.y * s.sensitivity;
                break;
        }
    }
}

// Applied on reading, so the stored value keeps building up while it still reads 0. Nothing is
// rescaled: with a dead zone of 0.2, 0.1 reads 0 and 0.2 reads 0.2.
float InputDevices::Reported(size_t axis, float value) const {
    return std::fabs(value) < map_.axes[axis].deadZone ? 0.0f : value;
}

// ---- queries -----------------------------------------------------------------------------------

bool InputDevices::GetKey(KeyCode key) const {
    int i = Index(key);
    return i >= 0 && keys_[i].held;
}

bool InputDevices::GetKeyDown(KeyCode key) const {
    int i = Index(key);
    return i >= 0 && keys_[i].downFrame == frame_;
}

bool InputDevices::GetKeyUp(KeyCode key) const {
    int i = Index(key);
    return i >= 0 && keys_[i].upFrame == frame_;
}

// Mouse buttons share keys_, so a held one counts as well.
bool InputDevices::anyKey() const {
    for (const KeyState& k : keys_) {
        if (k.held) return true;
    }
    return false;
}

std::optional<float> InputDevices::GetAxis(std::string_view name) const {
    auto it = axisIndex_.find(name);
    // An unknown name gives nullopt, which callers can tell from an axis at rest at 0.
    if (it == axisIndex_.end()) return std::nullopt;
    return Reported(it->second, axes_[it->second].value);
}

std::optional<float> InputDevices::GetAxisRaw(std::string_view name) const {
    auto it = axisIndex_.find(name);
    if (it == axisIndex_.end()) return std::nullopt;
    return Reported(it->second, axes_[it->second].raw);
}

std::optional<bool> InputDevices::GetButton(std::string_view name) const {
    auto it = buttonIndex_.find(name);
    if (it == buttonIndex_.end()) return std::nullopt;
    return AnyHeld(map_.buttons[it->second].keys);
}

// Looks at each key by itself: if one key of the button is already held and a second goes down,
// this is true again. GetButtonUp likewise reports one key's release while another is still held.
std::optional<bool> InputDevices::GetButtonDown(std::string_view name) const {
    auto it = buttonIndex_.find(name);
    if (it == buttonIndex_.end()) return std::nullopt;
    for (KeyCode k : map_.buttons[it->second].keys) {
        if (GetKeyDown(k)) return true;
    }
    return false;
}

std::optional<bool> InputDevices::GetButtonUp(std::string_view name) const {
    auto it = buttonIndex_.find(name);
    if (it == buttonIndex_.end()) return std::nullopt;
    for (KeyCode k : map_.buttons[it->second].keys) {
        if (GetKeyUp(k)) return true;
    }
    return false;
}

// ---- installing --------------------------------------------------------------------------------

InputDevices& InstallInputDevices(World& world, std::unique_ptr<InputDeviceSource> source,
                                  InputMap map) {
    // Reusing the system keeps references to it valid and preserves key state and the mobile
    // settings.
    if (InputDevices* existing = world.GetSystem<InputDevices>()) {
        existing->SetSource(std::move(source));
        existing->SetMap(std::move(map));
        return *existing;
    }
    return world.AddSystem<InputDevices>(std::move(source), std::move(map));
}

InputDevices& InstallInputDevices(World& world, std::unique_ptr<InputDeviceSource> source) {
    InputMap map;
    if (world.assets().HasAsset(INPUT_MAP_ASSET)) {
        // The type has to be known before Load can read the asset; the check avoids registering it
        // twice.
        if (!world.components().FindAsset("InputMap")) RegisterInputDeviceTypes(world.components());
        if (auto* asset = world.assets().Load<InputMapAsset>(INPUT_MAP_ASSET)) map = asset->map;
    }
    return InstallInputDevices(world, std::move(source), std::move(map));
}

// ---- static view -------------------------------------------------------------------------------

InputDevices* Input::devices() {
    // Looked up on each call, so a change of the current world takes effect at once.
    World* world = World::CurrentOrNull();
    return world ? world->GetSystem<InputDevices>() : nullptr;
}

bool Input::GetKey(KeyCode key) {
    InputDevices* d = devices();
    return d && d->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    InputDevices* d = devices();
    return d && d->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    InputDevices* d = devices();
    return d && d->GetKeyUp(key);
}
bool Input::GetMouseButton(int button) {
    return GetKey(MouseButtonKey(button));
}
bool Input::GetMouseButtonDown(int button) {
    return GetKeyDown(MouseButtonKey(button));
}
bool Input::GetMouseButtonUp(int button) {
    return GetKeyUp(MouseButtonKey(button));
}
bool Input::anyKey() {
    InputDevices* d = devices();
    return d && d->anyKey();
}
Vector3 Input::mousePosition() {
    InputDevices* d = devices();
    return d ? Vector3(d->mousePosition(), 0) : Vector3(0);
}
Vector2 Input::mouseScrollDelta() {
    InputDevices* d = devices();
    return d ? d->mouseScrollDelta() : Vector2(0);
}
int Input::touchCount() {
    InputDevices* d = devices();
    return d ? d->touchCount() : 0;
}
Touch Input::GetTouch(int index) {
    InputDevices* d = devices();
    // The list isn't bounds-checked, so the index is tested here. The default touch has finger 0
    // and phase Began like a real one; compare the index with touchCount to tell them apart.
    if (!d || index < 0 || index >= d->touchCount()) return Touch{};
    return d->touches()[static_cast<size_t>(index)];
}
bool Input::isMobilePlatform() {
    InputDevices* d = devices();
    return d && d->isMobilePlatform();
}
std::optional<float> Input::GetAxis(std::string_view name) {
    InputDevices* d = devices();
    // Without devices any name reads 0; with devices an unknown name still gives nullopt.
    return d ? d->GetAxis(name) : std::optional<float>(0.0f);
}
std::optional<float> Input::GetAxisRaw(std::string_view name) {
    InputDevices* d = devices();
    return d ? d->GetAxisRaw(name) : std::optional<float>(0.0f);
}
std::optional<bool> Input::GetButton(std::string_view name) {
    InputDevices* d = devices();
    return d ? d->GetButton(name) : std::optional<bool>(false);
}
std::optional<bool> Input::GetButtonDown(std::string_view name) {
    InputDevices* d = devices();
    return d ? d->GetButtonDown(name) : std::optional<bool>(false);
}
std::optional<bool> Input::GetButtonUp(std::string_view name) {
    InputDevices* d = devices();
    return d ? d->GetButtonUp(name) : std::optional<bool>(false);
}

}  // namespace arena
