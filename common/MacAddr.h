// The check every stored or sent MAC text passes, silent so that the web programs can use it too.
#pragma once

enum MacTextCheck {
    MAC_TEXT_OK = 0,
    MAC_TEXT_NULL = -1,
    MAC_TEXT_PATTERN_FAIL = -2, // the pattern could not be compiled
    MAC_TEXT_NO_MATCH = -3,     // not six two-digit hexadecimal groups joined by colons
    MAC_TEXT_NOT_UNICAST = -4,  // a multicast or all-zero address, which the kernel refuses
};

// MAC_TEXT_OK when text is six two-digit hexadecimal groups joined by colons (either case) and names
// one unicast interface; otherwise why not.
int checkMacText(const char *text);
