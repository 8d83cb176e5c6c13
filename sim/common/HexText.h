// Bytes as hex text, "81 01 04 07 00 FF": how the VISCA simulator records messages and how its tests
// write the messages they expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string hexText(const uint8_t *bytes, size_t length)
{
    std::string text;
    char buf[4];
    for (size_t i = 0; i < length; i++) {
        snprintf(buf, sizeof(buf), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += buf;
    }
    return text;
}
