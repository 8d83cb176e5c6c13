// Camera tests that change name resolution or the serial device node run only inside platform/sandbox,
// where /etc/hosts, /dev and /tmp are the sandbox's own.
#pragma once

#include <cstdlib>
#include <gtest/gtest.h>

#define REQUIRE_SANDBOX()                                                                                      \
    do {                                                                                                       \
        if (getenv("PTZ_SANDBOX_HOSTS") == nullptr) {                                                          \
            GTEST_SKIP() << "runs inside platform/sandbox only";                                               \
        }                                                                                                      \
    } while (0)
