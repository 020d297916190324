// Waits for a condition with a bound, stepping whatever must run meanwhile.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace arena::net {

// Runs step() and tests condition() until it holds or `seconds` have passed.
inline bool WaitFor(const std::function<bool()>& condition, double seconds,
                    const std::function<void()>& step = {}) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (step) step();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

}  // namespace arena::net
