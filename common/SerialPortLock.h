// One lock per serial port, shared by everything in the process that writes to it (the serial camera
// object and the custom buttons' serial commands on /dev/ttyAMA1), so that their frames never
// interleave on the line. Hold it around a whole frame (or a sequence that must stay together).
#pragma once

#include <pthread.h>

// The mutex of the port the path names; links to one port (such as /dev/ttyAMA1 pointing at a pty)
// share it. A path that does not exist gets the lock of its text. The mutex lives as long as the
// process. Never null for a non-null path; null for a null path.
pthread_mutex_t *getSerialPortLock(const char *device);
