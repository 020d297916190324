/*
 * Turns calls such as PressKey or TouchMove into InputEvents and holds them in pending_ until Poll
 * hands them over. Each call sets only the fields its event type uses, leaves the rest at their
 * defaults, and goes through Push, so events come out in the order of the calls.
 */
#include "platform/input/input_source.h"

namespace arena {

void QueuedInputSource::PressKey(KeyCode key, Vector2 position) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = key;
    e.position = position;
    Push(std::move(e));
}

void QueuedInputSource::ReleaseKey(KeyCode key, Vector2 position) {
    InputEvent e;
    e.type = InputEvent::Type::KeyUp;
    e.key = key;
    e.position = position;
    Push(std::move(e));
}

void QueuedInputSource::MoveMouse(Vector2 position, Vector2 delta) {
    InputEvent e;
    e.type = InputEvent::Type::MouseMotion;
    e.position = position;
    e.delta = delta;
    Push(std::move(e));
}

void QueuedInputSource::Scroll(Vector2 delta) {
    InputEvent e;
    e.type = InputEvent::Type::MouseWheel;
    e.delta = delta;
    Push(std::move(e));
}

static InputEvent TouchEvent(InputEvent::Type type, int64_t finger, Vector2 position) {
    InputEvent e;
    e.type = type;
    e.finger = finger;
    e.position = position;
    return e;
}

void QueuedInputSource::TouchDown(int64_t finger, Vector2 position) {
    Push(TouchEvent(InputEvent::Type::TouchDown, finger, position));
}

void QueuedInputSource::TouchMove(int64_t finger, Vector2 position) {
    Push(TouchEvent(InputEvent::Type::TouchMove, finger, position));
}

void QueuedInputSource::TouchUp(int64_t finger, Vector2 position) {
    Push(TouchEvent(InputEvent::Type::TouchUp, finger, position));
}

// Appends to out and keeps what is already there. Moving the events leaves emptied elements behind
// in pending_, so the clear is what stops the next Poll from delivering them again.
void QueuedInputSource::Poll(std::vector<InputEvent>& out) {
    for (auto& e : pending_)
        out.push_back(std::move(e));
    pending_.clear();
}

}  // namespace arena
