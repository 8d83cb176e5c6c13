// Discovery responder: device finders on the network send "SEARCH * CONTROLLER" to the group
// 239.255.255.168, port 23702; the unit answers the sender with one JSON object giving eth0's address
// and MAC, its software version and its model. One detached thread for the life of the process.
#pragma once

#include <cstddef>

#define DISCOVERY_PORT 23702
#define DISCOVERY_GROUP "239.255.255.168"
#define DISCOVERY_REQUEST "SEARCH * CONTROLLER"
#define DISCOVERY_IFNAME "eth0"
#define DISCOVERY_REPLY_FORMAT "{\"ip\":\"%s\",\"mac\":\"%s\",\"software\":\"%s\",\"model\":\"%s\"}"
// Pause between two answers, and before a failed set-up is tried again.
#define DISCOVERY_REPLY_PAUSE_MS 20
#define DISCOVERY_RETRY_MS 1000

// The thread's argument: allocated with malloc by whoever starts it, freed by the thread.
struct MulticastRecvParam {
    char software[32];
    char model[32];
};

// Thread body (pthread signature) taking a MulticastRecvParam*; returns at once for NULL. It sets up
// its socket, trying again every DISCOVERY_RETRY_MS while eth0, the port or the group membership is
// not to be had, then answers requests for ever.
void *multicastRecvThread(void *param);

// Starts multicastRecvThread on a detached thread with a record of software and model (each cut to
// 31 characters); 0, or -1 when the record or the thread cannot be made. Called once per process.
int startMulticastRecv(const char *software, const char *model);

// The reply text for one request; the length written (without the terminator), or -1 when it does
// not fit in size.
int formatDiscoveryReply(char *out, size_t size, const char *ip, const char *mac, const char *software,
                         const char *model);
