// Display-event requests through their handlers: the whole request as the server hands it over (header,
// payload, zeros after what was received) to the controller's dispatch, on a fake connection (see
// FuzzController.h). Runs in the unit's sandbox (./dev.sh fuzz starts it there).
// Left out: the factory restore, which copies the factory files and ends the process by design, and the
// three connection requests, which wait 800 ms by design so the LCD shows the camera first (their
// request is a length check and a record copy, the same as the device requests that stay in).
#include "app/Keyboard.h"
#include "common/DispEvMsg.h"
#include "fuzz/FuzzController.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    fuzzController();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    void *message = fuzzMessage(data, size, DISP_EV_HEADER_LEN);
    if (message == nullptr) {
        return -1;
    }
    int32_t type;
    memcpy(&type, data, sizeof(type));
    if (type == DISP_EV_FACTORY_RESET || type == DISP_EV_CONNECT_DEVICE || type == DISP_EV_CONNECT_CHANNEL ||
        type == DISP_EV_RECONNECT) {
        return -1;
    }
    onDispSysEv(fuzzConnection(), message, static_cast<int>(size), fuzzController());
    fuzzDrainReplies();
    return 0;
}
