// Misbehaviours of the VISCA camera simulator, shared by the simulator and the tests that script it:
// one name per mode, given on the simulator's command line ("--reply", "--script", "--tcp-mode").
// Built on the modes of every simulator (SimMode.h).
#pragma once

#include "sim/common/SimMode.h"

#include <cstring>

// How the camera answers one received message. The modes every simulator knows (SimMode.h) keep
// their values and names; the VISCA-only ones follow from 100 on.
enum ViscaSimReply {
    SIM_REPLY_NORMAL = SIM_MODE_NORMAL,         // acknowledge at once, completion after the delay
    SIM_REPLY_SILENT = SIM_MODE_SILENT,         // nothing at all
    SIM_REPLY_LATE = SIM_MODE_SLOW,             // acknowledge at once, completion or answer after the late delay
    SIM_REPLY_DRIP = SIM_MODE_DRIP,             // every reply byte on its own, 2 ms apart
    SIM_REPLY_WRONG_SOCKET = SIM_MODE_WRONG,    // acknowledge on socket z, completion only on the other socket
    SIM_REPLY_SHORT = SIM_MODE_TRUNCATE,        // inquiry answers lose their data bytes
    SIM_REPLY_CLOSE = SIM_MODE_CLOSE,           // TCP: close the connection instead of answering
    SIM_REPLY_MERGED = 100,                     // acknowledge and completion in one write, datagram or frame
    SIM_REPLY_SPLIT,                            // every reply message in two pieces, 10 ms apart
    SIM_REPLY_COMPLETION_ONLY,                  // completion without acknowledgement
    SIM_REPLY_ERROR_SYNTAX,                     // 9x 60 02 FF
    SIM_REPLY_ERROR_BUFFER_FULL,                // 9x 60 03 FF
    SIM_REPLY_ERROR_NOT_EXECUTABLE,             // acknowledge, then 9x 6z 41 FF
    SIM_REPLY_ANNOUNCE,                         // 88 38 FF and 9x 38 FF, then the normal replies
    SIM_REPLY_ANNOUNCE_BETWEEN,                 // 9x 38 FF just before the completion or answer
    SIM_REPLY_ANNOUNCE_ONLY,                    // 9x 38 FF and nothing else
    SIM_REPLY_ERROR_ON_SOCKET,                  // 9x 61 02 FF at once, whatever the message
    SIM_REPLY_LATE_ERROR,                       // 9x 61 02 FF after the late delay
};

struct ViscaSimReplyName {
    int mode;
    const char *name;
};

inline const ViscaSimReplyName *viscaSimReplyNames()
{
    static const ViscaSimReplyName names[] = {
        {SIM_REPLY_MERGED, "merged"},
        {SIM_REPLY_SPLIT, "split"},
        {SIM_REPLY_COMPLETION_ONLY, "completion-only"},
        {SIM_REPLY_ERROR_SYNTAX, "error-syntax"},
        {SIM_REPLY_ERROR_BUFFER_FULL, "error-buffer-full"},
        {SIM_REPLY_ERROR_NOT_EXECUTABLE, "error-not-executable"},
        {SIM_REPLY_ANNOUNCE, "announce"},
        {SIM_REPLY_ANNOUNCE_BETWEEN, "announce-between"},
        {SIM_REPLY_ANNOUNCE_ONLY, "announce-only"},
        {SIM_REPLY_ERROR_ON_SOCKET, "error-on-socket"},
        {SIM_REPLY_LATE_ERROR, "late-error"},
        {0, nullptr},
    };
    return names;
}

// The mode of a name ("silent", "slow", "drip", "wrong", "truncate", "close", "merged", ...), or -1.
// "corrupt" has no VISCA meaning and is refused.
inline int viscaSimReplyFromName(const char *name)
{
    SimMode common = SIM_MODE_NORMAL;
    if (simModeFromName(name, &common) == 0) {
        return common == SIM_MODE_CORRUPT ? -1 : static_cast<int>(common);
    }
    for (const ViscaSimReplyName *n = viscaSimReplyNames(); n->name != nullptr; n++) {
        if (strcmp(n->name, name) == 0) {
            return n->mode;
        }
    }
    return -1;
}

// How the TCP transport treats connections.
enum ViscaSimTcpMode {
    SIM_TCP_NORMAL = 0,
    SIM_TCP_ACCEPT_CLOSE, // accept and close at once
    SIM_TCP_NEVER_ACCEPT, // listen, never accept (the kernel still completes the handshake)
    SIM_TCP_COUNT
};

inline const char *viscaSimTcpModeName(int mode)
{
    static const char *const names[SIM_TCP_COUNT] = {"normal", "accept-close", "never-accept"};
    return mode >= 0 && mode < SIM_TCP_COUNT ? names[mode] : "?";
}

inline int viscaSimTcpModeFromName(const char *name)
{
    for (int mode = 0; mode < SIM_TCP_COUNT; mode++) {
        if (strcmp(name, viscaSimTcpModeName(mode)) == 0) {
            return mode;
        }
    }
    return -1;
}

// Lines of the simulator's record file, one event each: "<monotonic ms> <KIND> <details>".
#define VISCA_SIM_READY "READY"   // transport open; details name it (pty path, port)
#define VISCA_SIM_RX "RX"         // a message as it arrived, in hex (datagram or frame whole)
#define VISCA_SIM_TX "TX"         // one write, datagram or frame, in hex
#define VISCA_SIM_REJECT "REJECT" // a message refused, with the reason
#define VISCA_SIM_CLOSE "CLOSE"   // a connection closed by the script
