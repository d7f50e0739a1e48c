#pragma once

#include <time.h>

namespace testsupport {

// Milliseconds on the monotonic clock: the one time base of recordings and of the benchmark.
inline double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

} // namespace testsupport
