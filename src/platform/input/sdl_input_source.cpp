/*
 * Converts SDL events into InputEvents as SDL reports them and queues them until the next Poll.
 * The constructor registers Watch with SDL; Watch passes each event to Convert, which translates
 * it or drops it, and Add stores the result. Positions and movements are changed from SDL's window
 * units with y down to drawable pixels with y up. The queue is the state shared between the SDL
 * callback and Poll, and a mutex guards it.
 */
#include "platform/input/sdl_input_source.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

namespace arena {

namespace {

// Translates by physical key position. Runs that are consecutive in both SDL and KeyCode are
// handled by offset, the others one by one; a key with no counterpart gives None, which Convert
// drops.
KeyCode FromScancode(SDL_Scancode s) {
    // SDL_SCANCODE_C is 2 past SDL_SCANCODE_A, so it becomes 97 + 2 = 99, KeyCode::C.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (s - SDL_SCANCODE_A));
    // SDL places 0 after 9, on the main row and on the keypad alike, while KeyCode places it
    // before 1. The offsets therefore cover 1 to 9 and the switch below handles both zeros.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (s - SDL_SCANCODE_KP_1));
    switch (s) {
        case SDL_SCANCODE_0:
            return KeyCode::Digit0;
        case SDL_SCANCODE_KP_0:
            return KeyCode::Keypad0;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_MINUS:
            return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS:
            return KeyCode::Equals;
        case SDL_SCANCODE_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDL_SCANCODE_BACKSLASH:
            return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON:
            return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE:
            return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE:
            return KeyCode::BackQuote;
        case SDL_SCANCODE_COMMA:
            return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD:
            return KeyCode::Period;
        case SDL_SCANCODE_SLASH:
            return KeyCode::Slash;
        case SDL_SCANCODE_CAPSLOCK:
            return KeyCode::CapsLock;
        case SDL_SCANCODE_INSERT:
            return KeyCode::Insert;
        case SDL_SCANCODE_HOME:
            return KeyCode::Home;
        case SDL_SCANCODE_PAGEUP:
            return KeyCode::PageUp;
        case SDL_SCANCODE_DELETE:
            return KeyCode::Delete;
        case SDL_SCANCODE_END:
            return KeyCode::End;
        case SDL_SCANCODE_PAGEDOWN:
            return KeyCode::PageDown;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::Right;
        case SDL_SCANCODE_LEFT:
            return KeyCode::Left;
        case SDL_SCANCODE_DOWN:
            return KeyCode::Down;
        case SDL_SCANCODE_UP:
            return KeyCode::Up;
        case SDL_SCANCODE_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDL_SCANCODE_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDL_SCANCODE_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDL_SCANCODE_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDL_SCANCODE_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        default:
            return KeyCode::None;
    }
}

// SDL numbers the middle button before the right one, whereas Mouse1 is right and Mouse2 is
// middle, so a plain offset would swap them.
KeyCode FromMouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return KeyCode::Mouse0;
        case SDL_BUTTON_RIGHT:
            return KeyCode::Mouse1;
        case SDL_BUTTON_MIDDLE:
            return KeyCode::Mouse2;
        case SDL_BUTTON_X1:
            return KeyCode::Mouse3;
        case SDL_BUTTON_X2:
            return KeyCode::Mouse4;
        default:
            return KeyCode::None;
    }
}

// Window size in points and in drawable pixels; events come in points, y down.
struct WindowScale {
    // These defaults are what ScaleOf returns when it finds no window: sizes stay unscaled and the
    // height is 0.
    float pointsHeight = 0, scaleX = 1, scaleY = 1, pixelsHeight = 0;
};

// Measures the window afresh on each call, so a resize or a move to a display of another density
// is picked up by the next event. An 800 by 600 window with a 1600 by 1200 drawable gives a scale
// of 2 on both axes and a pixelsHeight of 1200.
WindowScale ScaleOf(Uint32 windowId) {
    WindowScale s;
    // An event may carry no window id, or one whose window is gone; the window under the mouse,
    // then the one with the keyboard, stands in for it.
    SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!w) w = SDL_GetMouseFocus();
    if (!w) w = SDL_GetKeyboardFocus();
    if (!w) return s;
    int pw = 0, ph = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &pw, &ph);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // Without a usable drawable size the window size is used for both, which makes the scales 1.
    if (dw <= 0 || dh <= 0) SDL_GetWindowSize(w, &dw, &dh);
    s.pointsHeight = static_cast<float>(ph);
    s.pixelsHeight = static_cast<float>(dh);
    // A zero window size keeps the default scale of 1 instead of dividing by zero.
    if (pw > 0) s.scaleX = static_cast<float>(dw) / static_cast<float>(pw);
    if (ph > 0) s.scaleY = static_cast<float>(dh) / static_cast<float>(ph);
    return s;
}

// Scales first, then measures y from the bottom edge. With a scale of 2 and a height of 1200
// pixels, the point (100, 50) becomes (200, 1100).
Vector2 PointToPixels(Uint32 windowId, float x, float y) {
    WindowScale s = ScaleOf(windowId);
    return Vector2(x * s.scaleX, s.pixelsHeight - y * s.scaleY);
}

// SDL keeps the address of this object from construction to destruction, so it can be neither
// copied nor moved.
class SdlInputSource : public InputDeviceSource {
public:
    SdlInputSource() { SDL_AddEventWatch(&SdlInputSource::Watch, this); }
    // SDL finds the watch by callback and pointer together, so both must match those given at
    // registration; a watch left behind would be called with a destroyed object.
    ~SdlInputSource() override { SDL_DelEventWatch(&SdlInputSource::Watch, this); }
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

    // Appends to out in arrival order. The lock is held for the whole hand-over, so an event that
    // arrives meanwhile waits and lands in the next Poll.
    void Poll(std::vector<InputEvent>& out) override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& e : queue_)
            out.push_back(std::move(e));
        queue_.clear();
    }

    bool IsMobilePlatform() const override {
        const char* platform = SDL_GetPlatform();
        return std::strcmp(platform, "Android") == 0 || std::strcmp(platform, "iOS") == 0;
    }

private:
    // Far more than a frame ever brings; keeps memory bounded if nobody polls for a while.
    static constexpr size_t MAX_QUEUED = 4096;

    // SDL wants a plain function, so the object travels as the user pointer. SDL ignores what an
    // event watch returns, and the event still reaches the application's own queue.
    static int SDLCALL Watch(void* self, SDL_Event* event) {
        static_cast<SdlInputSource*>(self)->Convert(*event);
        return 0;
    }

    void Add(InputEvent e) {
        std::lock_guard<std::mutex> lock(mutex_);
        // When the queue is full the new event is dropped and the 4096 older ones stay. Convert
        // does its work before this lock is taken, so Poll waits only for the push.
        if (queue_.size() < MAX_QUEUED) queue_.push_back(std::move(e));
    }

    // A case that breaks out of the switch queues the event through Add; one that returns discards
    // it. Fields a case does not set keep their InputEvent defaults.
    void Convert(const SDL_Event& ev) {
        InputEvent e;
        switch (ev.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is dropped, so a key held down produces one KeyDown rather than a
                // stream of them.
                if (ev.key.repeat) return;
                e.type =
                    ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = FromScancode(ev.key.keysym.scancode);
                if (e.key == KeyCode::None) return;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::KeyDown
                                                        : InputEvent::Type::KeyUp;
                e.key = FromMouseButton(ev.button.button);
                if (e.key == KeyCode::None) return;
                e.position = PointToPixels(ev.button.windowID, static_cast<float>(ev.button.x),
                                           static_cast<float>(ev.button.y));
                // SDL also makes mouse events out of touches and marks them with this device id.
                // The flag lets a reader tell them from a real mouse, since the same touch arrives
                // as a finger event too.
                e.fromTouch = ev.button.which == SDL_TOUCH_MOUSEID;
                break;
            case SDL_MOUSEMOTION: {
                // Taken once so that position and delta use the same scale.
                WindowScale s = ScaleOf(ev.motion.windowID);
                e.type = InputEvent::Type::MouseMotion;
                e.position = Vector2(static_cast<float>(ev.motion.x) * s.scaleX,
                                     s.pixelsHeight - static_cast<float>(ev.motion.y) * s.scaleY);
                // A movement has no origin, so only its sign flips and the window height plays no
                // part: yrel = 3 at a scale of 2 gives -6.
                e.delta = Vector2(static_cast<float>(ev.motion.xrel) * s.scaleX,
                                  -static_cast<float>(ev.motion.yrel) * s.scaleY);
                e.fromTouch = ev.motion.which == SDL_TOUCH_MOUSEID;
                break;
            }
            case SDL_MOUSEWHEEL: {
                // With flipped ("natural") scrolling SDL reports both axes reversed; multiplying
                // by -1 restores the usual sense, where y away from the user is positive.
                float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                e.type = InputEvent::Type::MouseWheel;
                e.delta = Vector2(ev.wheel.preciseX, ev.wheel.preciseY) * flip;
                e.fromTouch = ev.wheel.which == SDL_TOUCH_MOUSEID;
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                e.type = ev.type == SDL_FINGERDOWN     ? InputEvent::Type::TouchDown
                         : ev.type == SDL_FINGERMOTION ? InputEvent::Type::TouchMove
                                                       : InputEvent::Type::TouchUp;
                e.finger = static_cast<int64_t>(ev.tfinger.fingerId);
                // Finger positions are fractions of the window.
                SDL_Window* w = ev.tfinger.windowID ? SDL_GetWindowFromID(ev.tfinger.windowID)
                                                    : SDL_GetMouseFocus();
                // With no window the size stays 0 by 0, and the finger is reported at (0, 0).
                int dw = 0, dh = 0;
                if (w) SDL_GL_GetDrawableSize(w, &dw, &dh);
                // Same fallback as in ScaleOf, for a window that reports no drawable size.
                if (w && (dw <= 0 || dh <= 0)) SDL_GetWindowSize(w, &dw, &dh);
                // Fractions are multiplied by the pixel size directly, so no point scale is
                // needed. In a 1600 by 1200 drawable, (0.25, 0.1) from the top-left becomes (400,
                // 1080) from the bottom-left.
                e.position = Vector2(ev.tfinger.x * static_cast<float>(dw),
                                     (1.0f - ev.tfinger.y) * static_cast<float>(dh));
                break;
            }
            case SDL_TEXTINPUT:
                e.type = InputEvent::Type::Text;
                // The length is capped at the size of SDL's fixed array, so the read stays inside
                // it even if no terminator is present.
                e.text.assign(ev.text.text, strnlen(ev.text.text, sizeof(ev.text.text)));
                break;
            case SDL_WINDOWEVENT:
                // Of the window events only the loss of keyboard focus matters here; the rest are
                // discarded.
                if (ev.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
                e.type = InputEvent::Type::FocusLost;
                break;
            default:
                return;
        }
        Add(std::move(e));
    }

    std::mutex mutex_;  // SDL may push events from another thread
    std::vector<InputEvent> queue_;
};

}  // namespace

// Creating the source registers it with SDL, so events are collected from this call until the
// returned pointer is destroyed.
std::unique_ptr<InputDeviceSource> MakeSdlInputSource() {
    return std::make_unique<SdlInputSource>();
}

}  // namespace arena
