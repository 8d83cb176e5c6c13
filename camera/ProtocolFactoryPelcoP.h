// Pelco-P camera on the serial port: the twin of ProtocolFactoryPelcoD with the Pelco-P frame.
#pragma once

#include "camera/ProtocolFactoryPelco.h"

class ProtocolFactoryPelcoP : public ProtocolFactoryPelco {
public:
    // Nothing is opened until init. device: the serial port, /dev/ttyAMA1 on the unit.
    explicit ProtocolFactoryPelcoP(const ConnectInfo *info, const char *device = PATH_TTY_CAMERA);
};
