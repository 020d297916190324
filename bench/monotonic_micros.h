// The clock the cluster benchmark's processes stamp their messages with.
#pragma once

#include <time.h>

#include <cstdint>

namespace bench {

// Microseconds on the machine's monotonic clock, which all processes share, cut to 32 bits: the
// difference of two stamps (as int32_t) is right for 35 minutes either way.
inline uint32_t MonotonicMicros() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 1000000u +
                                 static_cast<uint64_t>(t.tv_nsec) / 1000u);
}

}  // namespace bench
