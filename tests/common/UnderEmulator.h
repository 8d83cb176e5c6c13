// The board build's tests run on this machine under qemu-arm, a user-mode emulator: where a test meets
// a limit of the emulator itself rather than of the system under test, it skips there with the reason.
#pragma once

#include <gtest/gtest.h>

#ifndef PTZ_UNDER_EMULATOR
#define PTZ_UNDER_EMULATOR 0
#endif

#define SKIP_UNDER_EMULATOR(why)                                                                               \
    do {                                                                                                       \
        if (PTZ_UNDER_EMULATOR) {                                                                              \
            GTEST_SKIP() << "under qemu-arm: " << why;                                                         \
        }                                                                                                      \
    } while (0)
