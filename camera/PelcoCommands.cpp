// The Pelco command frames (bytes 2..5 of each); see PelcoCommands.h.
#include "camera/PelcoCommands.h"

#include "camera/PelcoFrame.h"
#include "store/DeviceInfo.h"

// Turns each camera action into four command bytes and passes them to pelcoSend, which adds the
// framing for frameProtocol and writes the frame to fd. In the moves, pan speed sits in the first
// data byte and tilt speed in the second, with 0 for an axis that is not driven. The functions
// keep no state, and pelcoSend's result goes back to the caller unchanged.
int pelcoUp(int frameProtocol, int fd, int address, int tiltSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x08, 0x00, tiltSpeed);
}

int pelcoDown(int frameProtocol, int fd, int address, int tiltSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x10, 0x00, tiltSpeed);
}

int pelcoLeft(int frameProtocol, int fd, int address, int panSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x04, panSpeed, 0x00);
}

int pelcoRight(int frameProtocol, int fd, int address, int panSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x02, panSpeed, 0x00);
}

// Direction bits add up: 0x08 for up and 0x04 for left give 0x0C. Both axes share one frame, so
// each needs its own speed.
int pelcoUpLeft(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x0C, panSpeed, tiltSpeed);
}

int pelcoUpRight(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x0A, panSpeed, tiltSpeed);
}

int pelcoDownLeft(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x14, panSpeed, tiltSpeed);
}

// 0x10 for down plus 0x02 for right gives 0x12.
int pelcoDownRight(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x12, panSpeed, tiltSpeed);
}

// With no direction, zoom or focus bit set, one frame ends pan, tilt, zoom and focus motion alike;
// pelcoFocusStop relies on this.
int pelcoStop(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x00, 0x00, 0x00);
}

int pelcoZoomTele(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x20, 0x00, 0x00);
}

int pelcoZoomWide(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x40, 0x00, 0x00);
}

int pelcoSetPreset(int frameProtocol, int fd, int address, int preset)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x03, 0x00, preset);
}

int pelcoCallPreset(int frameProtocol, int fd, int address, int preset)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x07, 0x00, preset);
}

int pelcoClearPreset(int frameProtocol, int fd, int address, int preset)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x05, 0x00, preset);
}

int pelcoTourBegin(int frameProtocol, int fd, int address, int tour)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x47, 0x00, tour);
}

// The preset travels in the first command byte, which leaves both data bytes to speed and
// stayTime. For preset 5, speed 10 and stayTime 20 the body is 05 49 0A 14.
int pelcoTourPoint(int frameProtocol, int fd, int address, int preset, int speed, int stayTime)
{
    return pelcoSend(frameProtocol, fd, address, preset, 0x49, speed, stayTime);
}

int pelcoTourEnd(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x4B, 0x00, 0x00);
}

int pelcoCallTour(int frameProtocol, int fd, int address, int tour)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x4F, 0x01, tour);
}

int pelcoPatternStart(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x1F, 0x00, 0x00);
}

int pelcoPatternStop(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x21, 0x00, 0x00);
}

int pelcoCallPattern(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x23, 0x00, 0x00);
}

// The two focus drives are where the protocols' byte layouts differ.
int pelcoFocusFar(int frameProtocol, int fd, int address)
{
    if (frameProtocol == PROTOCOL_PELCOP) {
        return pelcoSend(frameProtocol, fd, address, 0x01, 0x00, 0x00, 0x00);
    }
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x80, 0x00, 0x00);
}

// 0x01 in the first byte means near here under Pelco-D but far in pelcoFocusFar under Pelco-P.
// Without the protocol test a Pelco-P lens would be driven the wrong way.
int pelcoFocusNear(int frameProtocol, int fd, int address)
{
    if (frameProtocol == PROTOCOL_PELCOP) {
        return pelcoSend(frameProtocol, fd, address, 0x02, 0x00, 0x00, 0x00);
    }
    return pelcoSend(frameProtocol, fd, address, 0x01, 0x00, 0x00, 0x00);
}

// Auto and manual focus share 0x2B and differ in the last byte: 1 for auto, 2 for manual.
int pelcoFocusAuto(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x2B, 0x00, 0x01);
}

int pelcoFocusManual(int frameProtocol, int fd, int address)
{
    return pelcoSend(frameProtocol, fd, address, 0x00, 0x2B, 0x00, 0x02);
}

int pelcoFocusStop(int frameProtocol, int fd, int address)
{
    return pelcoStop(frameProtocol, fd, address);
}
