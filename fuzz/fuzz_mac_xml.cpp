// mac.xml from outside: the reader, the address check on what it read, and a save that must read back.
#include "fuzz/FuzzSupport.h"
#include "store/MacXml.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string file = fuzzScratchPath("mac.xml");
    fuzzWriteFile(file, data, size);
    char mac[18];
    memset(mac, 0x55, sizeof(mac));
    int got = xmlGetMac(file.c_str(), mac);
    if (got == 0) {
        if (memchr(mac, '\0', sizeof(mac)) == nullptr) {
            abort();
        }
        isMacAddrValid(mac);
    }
    // A file that read well reads the new address after a save that reported success. (A damaged one
    // may hold bytes that Mini-XML writes back otherwise, so it may read no address at all.)
    if (xmlModifyMac(file.c_str(), "02:11:22:33:44:55") == 0 && got == 0) {
        char back[18];
        if (xmlGetMac(file.c_str(), back) != 0 || strcmp(back, "02:11:22:33:44:55") != 0) {
            abort();
        }
    }
    return 0;
}
