// Client side of one display-event exchange on /tmp/DispEv.sock: the menus change settings and the
// device store, and move the camera, only by asking the controller. One object serves one exchange:
// construct, set, onAck, then isAckOk / getAckBody on what onAck returned; the destructor closes the
// socket and frees the reply.
//
// Threads: an object belongs to the thread that made it (DISP_INPUT_EV); set and onAck block it for
// up to DISP_EVENT_TIMEOUT_SEC each.
#pragma once

#include <cstdint>

#include "common/DispEvMsg.h"

#define DISP_EVENT_TIMEOUT_SEC 5

class DisplaySystemEvent {
public:
    DisplaySystemEvent();
    ~DisplaySystemEvent();
    DisplaySystemEvent(const DisplaySystemEvent &) = delete;
    DisplaySystemEvent &operator=(const DisplaySystemEvent &) = delete;

    // Connects (once), sends the request header and len payload bytes and waits for the answer to
    // become readable: 0, or -1 with the socket closed.
    int set(DispEvType type, const void *payload, int len);
    // The answer, header first, in a zeroed block of expected bytes (144 for a bare acknowledgement,
    // 144 + the body the caller needs); NULL when it did not come whole within the time-out. A reply
    // of a bare header is returned as it is: its body stays zero, and evLen tells.
    uint8_t *onAck(int expected);

    // reply + 144, or NULL for NULL.
    static uint8_t *getAckBody(uint8_t *reply);
    // True when reply is not NULL and its failure byte is 0.
    static bool isAckOk(const uint8_t *reply);
    // The reply's evResult and evLen; 0 for NULL.
    static int32_t getAckResult(const uint8_t *reply);
    static int32_t getAckLength(const uint8_t *reply);

private:
    void closeSocket();

    int32_t fd;
    uint8_t *reply; // owned
};
