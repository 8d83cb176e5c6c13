// Stand-in keypad link; see InputSystemMcu.h.
#include "input/InputSystemMcu.h"

#include <unistd.h>

#include "common/Uart.h"

InputSystemMcu::InputSystemMcu() : mFd(-1) {}

InputSystemMcu::~InputSystemMcu()
{
    if (mFd >= 0) {
        close(mFd);
    }
}

int InputSystemMcu::init(const char *device, int baudrate)
{
    mFd = initUart(device, baudrate, 8, 1, 'N');
    return mFd >= 0 ? 0 : -1;
}

int mcuButtonToneOn(InputSystemMcu *) { return 0; }
int mcuButtonToneOff(InputSystemMcu *) { return 0; }
int mcuAllLedsOff(InputSystemMcu *) { return 0; }
