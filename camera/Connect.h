// The connection factory: replaces the controller's camera object by a new, initialised one for a
// connection request. Which class serves which protocol is the one table in Connect.cpp.
#pragma once

#include <cstdint>

#include "camera/ProtocolFactory.h"

// Releases the object in *slot first, whatever follows; resolves info->host in place for network
// protocols; builds the class of info->protocol, hands it viscaResponse (only VISCA acts on it) and
// calls init. Returns 0 with the new object in *slot; -1 for a null info (slot untouched), a
// protocol outside 1..8 or one whose class is not built in; otherwise init's nonzero result. After
// any failure *slot is null. No lock of its own: the caller holds its component lock for writing.
int createConnect(ProtocolFactory **slot, ConnectInfo *info, uint8_t viscaResponse);

// -1 for a null slot or an empty one; else deinit, destroy, *slot := null and 0.
int destroyConnect(ProtocolFactory **slot);
