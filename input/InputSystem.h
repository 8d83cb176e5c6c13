// Keypad input system: the source of input events. (Stand-in interface until the keypad link lands.)
#pragma once

class InputSystem {
public:
    virtual ~InputSystem() = default;
    virtual int init(const char *device, int baudrate) = 0;
};
