// The controller of the request fuzz targets; see FuzzController.h.
#include "fuzz/FuzzController.h"

#include "common/AfUnixServer.h"
#include "common/Paths.h"
#include "fuzz/FuzzSupport.h"
#include "tests/app/ControllerFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Keeps one controller, one socket pair and one message buffer for the whole process, built
// together by the first call that needs them. Requests are laid out in the buffer; answers written
// to gLink[0] are read from gLink[1] and dropped.
Keyboard *gKeyboard = nullptr;
int gLink[2] = {-1, -1};
unsigned char *gMessage = nullptr;
} // namespace

Keyboard *fuzzController()
{
    if (gKeyboard == nullptr) {
        if (access(PATH_CONFIG_XML, W_OK) != 0) {
            fprintf(stderr, "%s missing: run the target inside platform/sandbox\n", PATH_CONFIG_XML);
            abort();
        }
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gLink) != 0) {
            abort();
        }
        gMessage = static_cast<unsigned char *>(malloc(AF_UNIX_SERVER_RECV_BUF_LEN));
        gKeyboard = new apptest::TestKeyboard(fuzzScratchPath("devices.db"));
    }
    return gKeyboard;
}

int fuzzConnection()
{
    fuzzController();
    return gLink[0];
}

void fuzzDrainReplies()
{
    unsigned char buf[4096];
    // MSG_DONTWAIT ends the loop on an empty socket, where a blocking read would hang.
    while (recv(gLink[1], buf, sizeof(buf), MSG_DONTWAIT) > 0) {
    }
}

void *fuzzMessage(const uint8_t *data, size_t size, size_t headerLen)
{
    fuzzController();
    if (size < headerLen || size > AF_UNIX_SERVER_RECV_BUF_LEN) {
        return nullptr;
    }
    // The buffer is reused, so the tail of a longer earlier input must go.
    memset(gMessage, 0, AF_UNIX_SERVER_RECV_BUF_LEN);
    memcpy(gMessage, data, size);
    int32_t total = static_cast<int32_t>(size);
    // Whatever length the input claimed, 60 received bytes now say 60.
    memcpy(gMessage + 4, &total, sizeof(total));
    return gMessage;
}
