// Words of the keypad simulator's control lines: numbers in decimal or 0x hexadecimal, and bytes as
// plain hex digits. Shared by the application side and the boot loader of the simulator.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// True and *out set for a whole-word number.
inline bool keypadSimNumber(const std::string &word, long *out)
{
    if (word.empty()) {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    long v = strtol(word.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0') {
        return false;
    }
    *out = v;
    return true;
}

// "ff0100" style: two lower-case digits a byte, nothing between.
inline std::string keypadSimHexWord(const uint8_t *bytes, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; i++) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}
