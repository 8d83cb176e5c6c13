// The 320x240 display of the video-conference edition. (Stand-in: it checks that the panel's device
// node can be opened and records what the controller asks for; see DisplaySystem.h.)
#pragma once

#include "ui/DisplaySystem.h"

class SysStatus;

class Display320240VideoConf : public DisplaySystem {
public:
    Display320240VideoConf(SysStatus *status, int language);
    int init() override;
};
