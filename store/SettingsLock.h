// The one lock of every settings-file writer (config.xml, mac.xml, the web users, the custom buttons):
// a write loads, changes and replaces a whole file, so two writers of one file must never interleave.
#pragma once

#include <pthread.h>

// The process-wide settings lock, held by a writer from loading its file until the new file is in
// place. Recursive, because a writer may store into a second file while it holds the lock (the network
// save writes config.xml and then both mac.xml files), and a caller may hold it across a read and a
// write of its own.
pthread_mutex_t *getSettingsLock();
