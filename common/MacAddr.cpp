// The MAC check; see MacAddr.h.
#include "common/MacAddr.h"

#include <cstdlib>
#include <regex.h>

namespace {

// The text has passed the pattern: 17 characters, hexadecimal pairs at 0, 3, ... 15.
bool isUnicastNonZero(const char *mac)
{
    unsigned long first = strtoul(mac, nullptr, 16);
    if ((first & 0x01) != 0)
        return false;
    for (int i = 0; i < 17; i += 3) {
        if (mac[i] != '0' || mac[i + 1] != '0')
            return true;
    }
    return false;
}

} // namespace

int checkMacText(const char *text)
{
    if (text == nullptr)
        return MAC_TEXT_NULL;
    regex_t re;
    // No REG_NEWLINE: the anchors must match only at the ends of the whole text, so a text of several
    // lines never passes because one of its lines is a MAC.
    if (regcomp(&re, "^([A-Fa-f0-9]{2}[:]){5}[A-Fa-f0-9]{2}$", REG_EXTENDED | REG_NOSUB) != 0)
        return MAC_TEXT_PATTERN_FAIL;
    int rc = regexec(&re, text, 0, nullptr, 0);
    regfree(&re);
    if (rc != 0)
        return MAC_TEXT_NO_MATCH;
    return isUnicastNonZero(text) ? MAC_TEXT_OK : MAC_TEXT_NOT_UNICAST;
}
