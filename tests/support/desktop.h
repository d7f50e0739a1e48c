#pragma once

#include <cstdlib>

namespace testsupport {

// Whether a test runs inside the test desktop (scripts/with-desktop) or in CI. There a
// missing X server, window manager, recorder or sound server is a fault that fails the test;
// only a run outside both may skip what it cannot test, and it says why.
inline bool mustHaveDesktop()
{
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    return set("ZARVOLT_TEST_SINK") || set("CI");
}

} // namespace testsupport
