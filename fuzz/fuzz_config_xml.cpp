// config.xml from outside (an imported settings file, a corrupted flash): every reader of its
// systemInfo and network sections, then the writers that load and rewrite it, whose result must read
// back.
#include "fuzz/FuzzSupport.h"
#include "store/ConfigXml.h"
#include "store/NetworkXml.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string config = fuzzScratchPath("config.xml");
    static const std::string mac = fuzzScratchPath("mac.xml");
    static const std::string factoryMac = fuzzScratchPath("factory_mac.xml");
    fuzzWriteFile(config, data, size);
    const char *path = config.c_str();

    SysSetting setting;
    memset(&setting, 0, sizeof(setting));
    int got = xmlGetSysSetting(path, &setting);
    DisableFunc disable;
    getDisableFunc(path, &disable);
    bool flag = false;
    xmlGetViscaResponse(path, &flag);
    xmlGetInvertTilt(path, &flag);
    xmlGetInvertPan(path, &flag);
    xmlGetjoystickbuttom(path, &flag);
    xmlGetJoystickX(path);
    xmlGetJoystickY(path);
    xmlGetJoystickZ(path);
    xmlGetRockerSwitch(path);
    xmlGetActiveIf(path);
    NetworkInfo network;
    memset(&network, 0, sizeof(network));
    static const char kMac[] = "<?xml version=\"1.0\"?>\n<content>\n\t<mac>00:11:22:33:44:55</mac>\n</content>\n";
    fuzzWriteFile(mac, reinterpret_cast<const uint8_t *>(kMac), sizeof(kMac) - 1);
    int net = xmlGetSysNetwork(path, mac.c_str(), &network);

    // The writers on whatever was read: a save that reports success must hold what it was given.
    if (got == 0) {
        setting.panSpeedGrade = 5;
        if (xmlModifySysSetting(path, &setting) == 0) {
            SysSetting back;
            if (xmlGetSysSetting(path, &back) != 0 || back.panSpeedGrade != 5) {
                abort();
            }
        }
    }
    if (xmlModifyJoystickX(path, 1234) == 0 && xmlGetJoystickX(path) != 1234) {
        abort();
    }
    addMissingDisableFunc(path);
    if (net == 0) {
        xmlModifySysNetworkTo(path, mac.c_str(), factoryMac.c_str(), &network);
    }
    return 0;
}
