// version.xml and the web pages' version file from outside (an upgrade brings both): the readers, and
// the writers, whose results must read back.
#include "fuzz/FuzzSupport.h"
#include "store/VersionXml.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

namespace {
bool terminated(const char *text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string file = fuzzScratchPath("version.xml");
    fuzzWriteFile(file, data, size);
    const char *path = file.c_str();
    SysVersion version;
    memset(&version, 0x55, sizeof(version));
    int got = xmlGetSysVersion(path, &version);
    if (got == 0 && !(terminated(version.version, sizeof(version.version)) &&
                      terminated(version.hardwareVersion, sizeof(version.hardwareVersion)) &&
                      terminated(version.webVersion, sizeof(version.webVersion)) &&
                      terminated(version.serialnumber, sizeof(version.serialnumber)))) {
        abort();
    }
    char web[32];
    memset(web, 0x55, sizeof(web));
    if (xmlGetWebVersion(path, web) == 0 && !terminated(web, sizeof(web))) {
        abort();
    }
    if (got == 0) {
        SysVersion next = version;
        strcpy(next.version, "V9.9.9");
        if (xmlModifySysVersion(path, &next) == 0) {
            SysVersion back;
            if (xmlGetSysVersion(path, &back) != 0 || strcmp(back.version, "V9.9.9") != 0) {
                abort();
            }
        }
    }
    // A file that read whole must still read whole, with the serial number, after that is stored.
    if (modifySerialnumber(path, "SN0042") == 0 && got == 0) {
        SysVersion back;
        if (xmlGetSysVersion(path, &back) != 0 || strcmp(back.serialnumber, "SN0042") != 0) {
            abort();
        }
    }
    return 0;
}
