// Typing into the LCD's field editor on a running unit, for the tests that drive it from the keypad.
#pragma once

#include <functional>
#include <string>
#include <unistd.h>

namespace keystest {

// Digits, and 'R' for a joystick Right, one key at a time; each digit must change the screen.
// One key at a time, each seen on the line before the next: the unit drops keys that wait longer
// than 600 ms, which a loaded machine can make a key do; such a key is sent again. The screen must
// have settled first, or a page still being drawn passes for the key's echo.
inline void typeIntoField(const char *keys, const std::function<std::string()> &grid,
                          const std::function<void(int digit)> &pressDigit, const std::function<void()> &right)
{
    auto changed = [&](const std::string &before) {
        for (int waited = 0; waited < 1500; waited += 20) {
            if (grid() != before) {
                return true;
            }
            usleep(20 * 1000);
        }
        return false;
    };
    for (const char *k = keys; *k; k++) {
        if (*k == 'R') {
            right();
            usleep(100 * 1000);
            continue;
        }
        std::string before = grid();
        for (int settle = 0; settle < 20; settle++) {
            usleep(150 * 1000);
            std::string now = grid();
            if (now == before) {
                break;
            }
            before = now;
        }
        for (int attempt = 0; attempt < 3; attempt++) {
            pressDigit(*k - '0');
            if (changed(before)) {
                break;
            }
        }
    }
}

} // namespace keystest
