// Resumable routines on C++20 coroutines. A routine is a function returning Routine that
// co_awaits one of the waits below (or another Routine, which runs to its end first):
//
//   Routine Reload() { co_await WaitForSeconds(d); ...; co_await WaitForEndOfFrame(); }
//
// Start one with Component::StartRoutine, which returns a handle for StopRoutine.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace arena {

class Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Awaiting a routine runs it as a sub-routine; the caller resumes when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept {
        handle_.promise().continuation = caller;
        return handle_;
    }
    void await_resume() const noexcept {}

    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

private:
    std::coroutine_handle<promise_type> handle_;
};

// Identity of a started routine. Empty (id 0) when none is running; StopRoutine clears it.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

// What a suspended routine waits for; set by the awaitables below on the running routine.
struct RoutineWait {
    enum class Kind { NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };
    Kind kind = Kind::NextFrame;
    double until = 0;  // game or real time to resume at
    std::function<bool()> condition;
};

namespace detail {
// Records the wait on the world's currently running routine.
void SetCurrentWait(RoutineWait wait, std::coroutine_handle<> resumePoint);
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { SetCurrentWait(std::move(wait), h); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes on the next frame, after Update.
detail::WaitAwaiter WaitForNextFrame();
// Resumes once this many game seconds (scaled by timeScale) have passed; at least one frame.
detail::WaitAwaiter WaitForSeconds(float seconds);
// Resumes once this many real (unscaled) seconds have passed; at least one frame.
detail::WaitAwaiter WaitForSecondsRealtime(float seconds);
// Resumes at the end of this frame, after rendering.
detail::WaitAwaiter WaitForEndOfFrame();
// Resumes on the first frame (after Update) on which the condition holds; checked from the
// next frame on.
detail::WaitAwaiter WaitUntil(std::function<bool()> condition);
detail::WaitAwaiter WaitWhile(std::function<bool()> condition);

}  // namespace arena
