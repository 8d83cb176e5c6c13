// Keypad microcontroller link on a UART. (Stand-in: it opens the port and sends nothing yet.)
#pragma once

#include "input/InputSystem.h"

class InputSystemMcu : public InputSystem {
public:
    InputSystemMcu();
    ~InputSystemMcu() override;
    int init(const char *device, int baudrate) override;

private:
    int mFd;
};

int mcuButtonToneOn(InputSystemMcu *obj);
int mcuButtonToneOff(InputSystemMcu *obj);
int mcuAllLedsOff(InputSystemMcu *obj);
