// ProbeMatches parsing of the WS-Discovery search, on messages built in memory.
#include "camera/onvif/OnvifDiscovery.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "soapH.h"

namespace {

// Copies the whole result into the vector handed over as user, so the checks after the parse do
// not depend on how long the callback's pointer stays valid.
void collect(const OnvifProbeResult *result, void *user)
{
    static_cast<std::vector<OnvifProbeResult> *>(user)->push_back(*result);
}

// One row gives the text of a ProbeMatch and what the callback should receive. When reported is
// false the columns from ip on are placeholders: the loop leaves before comparing them.
struct ParseCase {
    const char *label;
    const char *xaddrs;
    const char *scopes; // null: no Scopes element
    bool reported;
    const char *ip;
    int port;
    const char *xaddr;
    const char *hardware;
    const char *name;
};

} // namespace

TEST(OnvifProbeParse, Table)
{
    // The hardware value is 300 characters long and is expected back as exactly 127, so the cut
    // must keep the front of the text and still end it with a null. Both strings have to outlive
    // the table, which holds their c_str() pointers.
    const std::string longScope = "onvif://www.onvif.org/hardware/" + std::string(300, 'h');
    const std::string longHardware(127, 'h');
    const ParseCase cases[] = {
        {"no port", "http://192.168.1.64/onvif/device_service", nullptr, true, "192.168.1.64", 80,
         "http://192.168.1.64/onvif/device_service", "", ""},
        {"port 8000", "http://192.168.1.64:8000/onvif/device_service", nullptr, true, "192.168.1.64", 8000,
         "http://192.168.1.64:8000/onvif/device_service", "", ""},
        {"two addresses: the first counts", "http://10.0.0.5:8080/onvif/device_service http://[fe80::1]/onvif/ds",
         nullptr, true, "10.0.0.5", 8080, "http://10.0.0.5:8080/onvif/device_service", "", ""},
        {"first address without a path", "http://10.0.0.6 http://10.0.0.7:81/x", nullptr, true, "10.0.0.6", 80,
         "http://10.0.0.6", "", ""},
        {"https scheme", "https://10.0.0.8:443/onvif/device_service", nullptr, true, "10.0.0.8", 443,
         "https://10.0.0.8:443/onvif/device_service", "", ""},
        {"no scheme", "10.0.0.9/onvif/device_service", nullptr, false, "", 0, "", "", ""},
        {"scheme only in the second address", "10.0.0.9/x http://10.0.0.10/x", nullptr, false, "", 0, "", "", ""},
        {"short text", "http:/", nullptr, false, "", 0, "", "", ""},
        {"empty", "", nullptr, false, "", 0, "", "", ""},
        {"port 0", "http://10.0.0.11:0/x", nullptr, false, "", 0, "", "", ""},
        {"port 65536", "http://10.0.0.11:65536/x", nullptr, false, "", 0, "", "", ""},
        {"port 65535", "http://10.0.0.11:65535/x", nullptr, true, "10.0.0.11", 65535, "http://10.0.0.11:65535/x", "",
         ""},
        {"port not a number", "http://10.0.0.11:8o/x", nullptr, false, "", 0, "", "", ""},
        {"empty port", "http://10.0.0.11:/x", nullptr, false, "", 0, "", "", ""},
        {"host name", "http://camera.local/onvif/device_service", nullptr, false, "", 0, "", "", ""},
        {"IPv6 host", "http://[fe80::1]:80/onvif/device_service", nullptr, false, "", 0, "", "", ""},
        {"host too long", "http://1111.2222.3333.4444/x", nullptr, false, "", 0, "", "", ""},
        {"scopes", "http://10.0.0.12/x",
         "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/Cam-12 "
         "onvif://www.onvif.org/hardware/HW-12",
         true, "10.0.0.12", 80, "http://10.0.0.12/x", "HW-12", "Cam-12"},
        {"hardware last, nothing after", "http://10.0.0.13/x", "onvif://www.onvif.org/hardware/HW-13", true,
         "10.0.0.13", 80, "http://10.0.0.13/x", "HW-13", ""},
        {"bare scope words at the end", "http://10.0.0.14/x", "onvif://www.onvif.org/name", true, "10.0.0.14", 80,
         "http://10.0.0.14/x", "", ""},
        {"bare hardware word at the end", "http://10.0.0.15/x", "onvif://www.onvif.org/hardware", true, "10.0.0.15",
         80, "http://10.0.0.15/x", "", ""},
        {"hardware value cut to its field", "http://10.0.0.16/x", longScope.c_str(), true, "10.0.0.16", 80,
         "http://10.0.0.16/x", longHardware.c_str(), ""},
    };
    for (const ParseCase &c : cases) {
        std::vector<OnvifProbeResult> got;
        OnvifSearchParam param = {2, ONVIF_SEARCH_RESULT_NONE, ONVIF_SEARCH_RUNNING, collect, &got};
        // Texts in buffers of their own length, so that a read past their end shows under ASan.
        std::vector<char> xaddrs(c.xaddrs, c.xaddrs + strlen(c.xaddrs) + 1);
        // Declared outside the if below because match points to scopes and scopes points into
        // scopeText; both must still exist when onvifProbeCheck reads them.
        std::vector<char> scopeText;
        wsdd__ScopesType scopes;
        wsdd__ProbeMatchType match;
        match.XAddrs = xaddrs.data();
        // Rows with a null here expect empty name and hardware texts, not a refused result.
        if (c.scopes != nullptr) {
            scopeText.assign(c.scopes, c.scopes + strlen(c.scopes) + 1);
            scopes.__item = scopeText.data();
            match.Scopes = &scopes;
        }
        wsdd__ProbeMatchesType matches;
        // Count and pointer together form the array; the single element lives on this stack, so
        // there is nothing to free.
        matches.__sizeProbeMatch = 1;
        matches.ProbeMatch = &match;
        onvifProbeCheck(&matches, &param);
        // This has to be an ASSERT: with an empty vector the got[0] reads below would be out of
        // range.
        ASSERT_EQ(got.size(), c.reported ? 1u : 0u) << c.label;
        if (!c.reported) {
            continue;
        }
        EXPECT_STREQ(got[0].ip, c.ip) << c.label;
        EXPECT_EQ(got[0].port, c.port) << c.label;
        EXPECT_STREQ(got[0].xaddr, c.xaddr) << c.label;
        EXPECT_STREQ(got[0].hardware, c.hardware) << c.label;
        EXPECT_STREQ(got[0].name, c.name) << c.label;
    }
}

TEST(OnvifProbeParse, OnlyTheFirstMatchWithXAddrsIsRead)
{
    std::vector<OnvifProbeResult> got;
    OnvifSearchParam param = {2, ONVIF_SEARCH_RESULT_NONE, ONVIF_SEARCH_RUNNING, collect, &got};
    // Writable arrays, since XAddrs takes a char pointer that is not const.
    char first[] = "http://10.0.0.1/x";
    char second[] = "http://10.0.0.2/x";
    wsdd__ProbeMatchType two[2];
    two[0].XAddrs = first;
    two[1].XAddrs = second;
    wsdd__ProbeMatchesType matches;
    matches.__sizeProbeMatch = 2;
    matches.ProbeMatch = two;
    onvifProbeCheck(&matches, &param);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].ip, "10.0.0.1");

    // A first match without XAddrs, an empty message and no message report nothing.
    got.clear();
    // The second entry still holds a usable address, so an empty result also shows that the parser
    // does not move on to it.
    two[0].XAddrs = nullptr;
    onvifProbeCheck(&matches, &param);
    // ProbeMatch still points to both entries here; the count of zero alone must stop the parser
    // from reading them.
    matches.__sizeProbeMatch = 0;
    onvifProbeCheck(&matches, &param);
    onvifProbeCheck(nullptr, &param);
    EXPECT_TRUE(got.empty());
}
