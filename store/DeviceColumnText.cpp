// Column texts of the device tables; see DeviceColumnText.h.
#include "store/DeviceColumnText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/DeviceInfo.h"

namespace {
// Translates between the numeric codes of a device record and the texts in its table columns, and
// holds the value checks shared by the stores. Protocols go through small code and text tables
// searched by textOf and codeOf, while domain and edit types are compared directly. Writing always
// yields a text, falling back to a default for unknown codes, so unknown values do not survive a
// round trip. All functions are stateless and can be called in any order.
struct CodeText {
    int code;
    const char *text;
};

const CodeText kNetworkTexts[] = {
    {PROTOCOL_ONVIF, "onvif"},
    {PROTOCOL_SONY_VISCA_UDP, "sony visca udp"},
    {PROTOCOL_VISCA_TCP, "visca tcp"},
    {PROTOCOL_VISCA_UDP, "visca udp"},
    {PROTOCOL_VISCA_WEBSOCKET, "visca websocket"},
};
const CodeText kAnalogTexts[] = {
    {PROTOCOL_PELCOP, "pelcop"},
    {PROTOCOL_PELCOD, "pelcod"},
    {PROTOCOL_VISCA, "visca"},
};

// N is deduced from the array, so a table can gain entries without a separate count.
template <size_t N>
const char *textOf(const CodeText (&table)[N], int code, const char *otherwise)
{
    for (const CodeText &e : table) {
        if (e.code == code) {
            return e.text;
        }
    }
    return otherwise;
}

// The match is exact and case-sensitive; a NULL column gives the fallback just like an unknown
// text.
template <size_t N>
int codeOf(const CodeText (&table)[N], const char *text, int otherwise)
{
    if (text == nullptr) {
        return otherwise;
    }
    for (const CodeText &e : table) {
        if (strcmp(e.text, text) == 0) {
            return e.code;
        }
    }
    return otherwise;
}
} // namespace

// The fallback is one-way: an unlisted code is written as "onvif" and reads back as
// PROTOCOL_ONVIF, not as the original code.
const char *networkProtocolText(int protocol) { return textOf(kNetworkTexts, protocol, "onvif"); }
int networkProtocolOf(const char *text) { return codeOf(kNetworkTexts, text, 0); }
const char *analogProtocolText(int protocol) { return textOf(kAnalogTexts, protocol, "pelcop"); }
int analogProtocolOf(const char *text) { return codeOf(kAnalogTexts, text, 0); }

const char *domainTypeText(int domainType)
{
    return domainType == DOMAIN_TYPE_DOMAIN_NAME ? "domain name" : "ip";
}

int domainTypeOf(const char *text)
{
    if (text != nullptr && strcmp(text, "ip") == 0) {
        return DOMAIN_TYPE_IP;
    }
    if (text != nullptr && strcmp(text, "domain name") == 0) {
        return DOMAIN_TYPE_DOMAIN_NAME;
    }
    // Neither of the two known types, so NULL or unknown text stays distinguishable in memory.
    // Writing it back through domainTypeText gives "ip".
    return 2;
}

const char *editDevTypeText(int editDevType)
{
    return editDevType == EDIT_DEV_TYPE_ANALOG ? "analogType" : "netType";
}

int editDevTypeOf(const char *text)
{
    return text != nullptr && strcmp(text, "analogType") == 0 ? EDIT_DEV_TYPE_ANALOG : EDIT_DEV_TYPE_NET;
}

// Reads leading digits and ignores the rest: "12ab" gives 12 and "abc" gives 0.
int columnNumber(const char *text)
{
    if (text == nullptr) {
        return 0;
    }
    // atoi's reading, held at the limits of int instead of overflowing.
    long value = strtol(text, nullptr, 10);
    // Where long is wider than int, "99999999999" fits the long and is cut to 2147483647 here.
    // Where both have the same width, strtol itself stops at the limit.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    return value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

// Exact membership, not a range: 9600 passes, 9601 and 0 fail.
bool isValidBaudrate(int baudrate)
{
    static const int rates[] = {115200, 38400, 19200, 9600, 4800, 2400, 1200};
    for (int r : rates) {
        if (r == baudrate) {
            return true;
        }
    }
    return false;
}

bool isValidPort(int port) { return port >= 0 && port <= 65535; }
