// One builder per Pelco command: each sends its frame (Pelco-D or Pelco-P by frameProtocol) to the
// camera at address on fd. 0 when written, -1 at once for a negative fd or when the write failed.
// Arguments are reduced to their low byte; callers check ranges first.
#pragma once

int pelcoUp(int frameProtocol, int fd, int address, int tiltSpeed);
int pelcoDown(int frameProtocol, int fd, int address, int tiltSpeed);
int pelcoLeft(int frameProtocol, int fd, int address, int panSpeed);
int pelcoRight(int frameProtocol, int fd, int address, int panSpeed);
int pelcoUpLeft(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed);
int pelcoUpRight(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed);
int pelcoDownLeft(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed);
int pelcoDownRight(int frameProtocol, int fd, int address, int panSpeed, int tiltSpeed);
int pelcoStop(int frameProtocol, int fd, int address);
int pelcoZoomTele(int frameProtocol, int fd, int address);
int pelcoZoomWide(int frameProtocol, int fd, int address);
int pelcoSetPreset(int frameProtocol, int fd, int address, int preset);
int pelcoCallPreset(int frameProtocol, int fd, int address, int preset);
int pelcoClearPreset(int frameProtocol, int fd, int address, int preset);
int pelcoTourBegin(int frameProtocol, int fd, int address, int tour);
int pelcoTourPoint(int frameProtocol, int fd, int address, int preset, int speed, int stayTime);
int pelcoTourEnd(int frameProtocol, int fd, int address);
int pelcoCallTour(int frameProtocol, int fd, int address, int tour);
int pelcoPatternStart(int frameProtocol, int fd, int address);
int pelcoPatternStop(int frameProtocol, int fd, int address);
int pelcoCallPattern(int frameProtocol, int fd, int address);
int pelcoFocusFar(int frameProtocol, int fd, int address);
int pelcoFocusNear(int frameProtocol, int fd, int address);
int pelcoFocusAuto(int frameProtocol, int fd, int address);
int pelcoFocusManual(int frameProtocol, int fd, int address);
int pelcoFocusStop(int frameProtocol, int fd, int address);
