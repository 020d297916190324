/*
 * Builds the awaiters that routines co_await; each carries a RoutineWait that is handed to
 * SetCurrentWait on suspension. The timed waits store the duration as given, not a clock time.
 */
#include "platform/engine/routine.h"

namespace arena {

using Kind = RoutineWait::Kind;

detail::WaitAwaiter WaitForNextFrame() {
    return {RoutineWait{Kind::NextFrame, 0, {}}};
}
detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {RoutineWait{Kind::GameSeconds, seconds, {}}};
}
detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {RoutineWait{Kind::RealSeconds, seconds, {}}};
}
detail::WaitAwaiter WaitForEndOfFrame() {
    return {RoutineWait{Kind::EndOfFrame, 0, {}}};
}
detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {RoutineWait{Kind::Until, 0, std::move(condition)}};
}
detail::WaitAwaiter WaitWhile(std::function<bool()> condition) {
    // Shares the Until kind by negating the condition, so no separate kind is needed.
    return {RoutineWait{Kind::Until, 0, [c = std::move(condition)] { return !c(); }}};
}

}  // namespace arena
