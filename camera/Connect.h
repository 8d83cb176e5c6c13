// Connection factory: makes the protocol object of a camera. (Stand-in: no protocol is built yet.)
#pragma once

#include "camera/ProtocolFactory.h"

struct DeviceInfo;

ProtocolFactory *createConnect(const DeviceInfo *device);
void destroyConnect(ProtocolFactory **protocol);
