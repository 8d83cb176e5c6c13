// The program the power-cut test kills: from the round given on, it saves one settings store after the
// other for ever, through the unit's own writers, and says on standard output when each save begins
// ("B r") and when it has returned ("E r"), after "R" once its files are open. A failed save ends it
// with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "store/ConfigXml.h"
#include "store/CustomButtonXml.h"
#include "store/DatabaseVideoConf.h"
#include "store/WebUserXml.h"
#include "tests/store/PowerCut.h"

namespace powercut {

namespace {
DatabaseVideoConf *gDevices = nullptr;
CustomButton gButton;
}

int save(const std::string &dir, int round)
{
    switch (round % STORE_COUNT) {
    case SETTINGS: {
        SysSetting setting;
        if (xmlGetSysSetting(configPath(dir).c_str(), &setting) != 0) {
            return -1;
        }
        setting.panSpeedGrade = panGrade(round);
        return xmlModifySysSetting(configPath(dir).c_str(), &setting);
    }
    case WEB_USER: {
        UserRecord user;
        memset(&user, 0, sizeof(user));
        user.id = kUserId;
        strcpy(user.username, kUser);
        strcpy(user.password, password(round).c_str());
        strcpy(user.permission, "guest");
        return xmlModifyUser(webPath(dir).c_str(), 1, &user);
    }
    case CUSTOM_BUTTON:
        if (getCustomButtonAt(buttonPath(dir).c_str(), &gButton, 1) != 0) {
            return -1;
        }
        snprintf(gButton.ip, sizeof(gButton.ip), "%s", address(round).c_str());
        return modifyCustomButtonAt(buttonPath(dir).c_str(), &gButton, 1);
    default: {
        DeviceInfo camera;
        if (gDevices->getDeviceByChannel(&camera, kCamera) != 1) {
            return -1;
        }
        snprintf(camera.ip, sizeof(camera.ip), "%s", address(round).c_str());
        return gDevices->addDevice(&camera, sizeof(camera));
    }
    }
}

} // namespace powercut

namespace {
// The rounds go out on descriptor 3, the test's pipe; the unit's log keeps standard output.
const int kReportFd = 3;

void say(char kind, int round)
{
    char line[32];
    int n = round < 0 ? snprintf(line, sizeof(line), "%c\n", kind) : snprintf(line, sizeof(line), "%c %d\n", kind, round);
    if (write(kReportFd, line, n) != n) {
        _exit(3);
    }
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: power_cut_writer DIR FIRST_ROUND (reports on descriptor 3)\n");
        return 2;
    }
    std::string dir = argv[1];
    int round = atoi(argv[2]);
    powercut::gDevices = new DatabaseVideoConf(powercut::devicesPath(dir).c_str());
    if (powercut::gDevices->init() != 0) {
        return 1;
    }
    say('R', -1);
    for (;; round++) {
        say('B', round);
        if (powercut::save(dir, round) != 0) {
            fprintf(stderr, "save of round %d failed\n", round);
            return 1;
        }
        say('E', round);
    }
}
