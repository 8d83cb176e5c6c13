// Display-event requests through their handlers: the whole request as the server hands it over (header,
// payload, zeros after what was received) to the controller's dispatch, on a fake connection, with the
// real status, device store on a file of its own and settings files, and stand-in cameras. Runs in the
// unit's sandbox (./dev.sh fuzz starts it there), whose /mnt/mtd holds the settings the handlers write.
// Left out: the factory restore, which copies the factory files and ends the process by design, and the
// three connection requests, which wait 800 ms by design so the LCD shows the camera first (their
// request is a length check and a record copy, the same as the device requests that stay in).
#include "fuzz/FuzzSupport.h"
#include "app/Keyboard.h"
#include "common/AfUnixServer.h"
#include "common/DispEvMsg.h"
#include "common/Paths.h"
#include "tests/app/ControllerFixture.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

apptest::TestKeyboard *gKeyboard = nullptr;
int gLink[2] = {-1, -1};
unsigned char *gMessage = nullptr;

// Every answer is one whole header (and payload): the display reads exactly that.
void drainReplies()
{
    unsigned char buf[4096];
    while (recv(gLink[1], buf, sizeof(buf), MSG_DONTWAIT) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    if (access(PATH_CONFIG_XML, W_OK) != 0) {
        fprintf(stderr, "fuzz_disp_ev: %s missing: run it inside platform/sandbox\n", PATH_CONFIG_XML);
        abort();
    }
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gLink) != 0) {
        abort();
    }
    gKeyboard = new apptest::TestKeyboard(fuzzScratchPath("devices.db"));
    gMessage = static_cast<unsigned char *>(malloc(AF_UNIX_SERVER_RECV_BUF_LEN));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < DISP_EV_HEADER_LEN || size > AF_UNIX_SERVER_RECV_BUF_LEN) {
        return -1; // the server never hands such a message over
    }
    int32_t type;
    memcpy(&type, data, sizeof(type));
    if (type == DISP_EV_FACTORY_RESET || type == DISP_EV_CONNECT_DEVICE || type == DISP_EV_CONNECT_CHANNEL ||
        type == DISP_EV_RECONNECT) {
        return -1;
    }
    memset(gMessage, 0, AF_UNIX_SERVER_RECV_BUF_LEN);
    memcpy(gMessage, data, size);
    int32_t total = static_cast<int32_t>(size);
    memcpy(gMessage + 4, &total, sizeof(total)); // the server took the length from this word
    onDispSysEv(gLink[0], gMessage, static_cast<int>(size), gKeyboard);
    drainReplies();
    return 0;
}
