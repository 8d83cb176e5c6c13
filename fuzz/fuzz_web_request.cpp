// Web requests through their handlers: the whole request as the server hands it over (148-byte header,
// payload, zeros after what was received) to the controller's request callback, on a fake connection
// (see FuzzController.h), with the real web users in /mnt/mtd. Runs in the unit's sandbox. Every
// handler the route table gains is reached by its type, but for those that restart the unit, import
// or install files, or take seconds by design (searches, camera selection, which connects).
#include "app/CgiServer.h"
#include "app/Keyboard.h"
#include "common/CgiMsg.h"
#include "fuzz/FuzzController.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>

namespace {
bool leftOut(int32_t type)
{
    switch (type) {
    case CGI_MSG_IMPORT_CONFIG:
    case CGI_MSG_FACTORY_RESET:
    case CGI_MSG_REBOOT:
    case CGI_MSG_UPGRADE:
    case CGI_MSG_START_SEARCH:
    case CGI_MSG_START_NDI_SEARCH:
    case CGI_MSG_SELECT_CAMERA:
        return true;
    default:
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    fuzzController();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    void *message = fuzzMessage(data, size, CGI_MSG_HEADER_LEN);
    int32_t type = 0;
    if (message == nullptr || (memcpy(&type, data, sizeof(type)), leftOut(type))) {
        return -1;
    }
    onCgiRequest(fuzzConnection(), message, static_cast<int>(size), fuzzController());
    fuzzDrainReplies();
    return 0;
}
