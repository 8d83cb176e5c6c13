// The saves of the power-cut test, shared by the writer that is killed and the test that checks what it
// left: four settings stores in one directory, and the value that round r of the endless save loop
// gives to the one it changes (round r changes store r % 4).
#pragma once

#include <string>

namespace powercut {

enum Store { SETTINGS = 0, WEB_USER = 1, CUSTOM_BUTTON = 2, CAMERA_LIST = 3, STORE_COUNT = 4 };

// The account whose password the web-user rounds change, and the camera whose address the camera-list
// rounds change.
const char kUser[] = "poweruser";
const int kUserId = 2;
const int kCamera = 1;

inline std::string configPath(const std::string &dir) { return dir + "/config.xml"; }
inline std::string webPath(const std::string &dir) { return dir + "/web.xml"; }
inline std::string buttonPath(const std::string &dir) { return dir + "/custom_button.xml"; }
inline std::string devicesPath(const std::string &dir) { return dir + "/devices.db"; }

// Round -1 stands for the value before the first round.
inline int panGrade(int round) { return round < 0 ? 0 : 1 + (round / 4) % 24; }
inline std::string password(int round) { return "pw" + std::to_string(round); }
inline std::string address(int round)
{
    return "10." + std::to_string(round / 65536 % 256) + "." + std::to_string(round / 256 % 256) + "." +
           std::to_string(round % 256);
}

// Performs the save of round r: 0, or -1 when the save failed.
int save(const std::string &dir, int round);

} // namespace powercut
