// Pelco-D camera on the serial port: the twin of ProtocolFactoryPelcoP with the Pelco-D frame.
#pragma once

#include "camera/ProtocolFactoryPelco.h"

class ProtocolFactoryPelcoD : public ProtocolFactoryPelco {
public:
    // Nothing is opened until init. device: the serial port, /dev/ttyAMA1 on the unit.
    explicit ProtocolFactoryPelcoD(const ConnectInfo *info, const char *device = PATH_TTY_CAMERA);
};
