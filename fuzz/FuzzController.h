// The controller that the request fuzz targets hand their messages to: the controller fixture of the
// app tests (real status, device store on a scratch file, real settings files under /mnt/mtd, stand-in
// cameras), one per process, in the unit's sandbox; a fake connection for its answers; and the
// message buffer as the local-socket server hands it over.
#pragma once

#include <cstddef>
#include <cstdint>

class Keyboard;

// Made on first use; aborts outside the sandbox (the handlers write the unit's own settings paths).
Keyboard *fuzzController();
// The controller's end of the fake connection.
int fuzzConnection();
// Reads and drops everything the controller answered.
void fuzzDrainReplies();
// The input as the server passes a request on: copied into a zeroed buffer of the server's size, with
// the total length the server read in the header's word at offset 4. Null for a size the server would
// never pass on (below headerLen or above its buffer).
void *fuzzMessage(const uint8_t *data, size_t size, size_t headerLen);
