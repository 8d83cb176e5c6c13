// ptylink: holds a pseudo-terminal whose slave is linked at a device path (e.g. /dev/ttyAMA2), so the
// unit can open its UART in the sandbox. Everything the unit writes is appended to a capture file.
// It keeps a slave descriptor of its own open, so the unit's close and reopen do not hang it up.
// Usage: ptylink LINK_PATH [CAPTURE_FILE]; runs until SIGTERM.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace {
volatile sig_atomic_t gStop = 0;
void onStop(int) { gStop = 1; }
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: ptylink LINK_PATH [CAPTURE_FILE]\n");
        return 2;
    }
    signal(SIGTERM, onStop);
    signal(SIGINT, onStop);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        perror("posix_openpt");
        return 1;
    }
    const char *slaveName = ptsname(master);
    int slave = open(slaveName, O_RDWR | O_NOCTTY);
    if (slave < 0) {
        perror("open slave");
        return 1;
    }
    struct termios tio;
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }
    unlink(argv[1]);
    if (symlink(slaveName, argv[1]) != 0) {
        perror("symlink");
        return 1;
    }
    FILE *capture = argc > 2 ? fopen(argv[2], "ab") : nullptr;
    unsigned char buf[512];
    while (!gStop) {
        fd_set rfds;
        FD_ZERO(&rfds);
        FD_SET(master, &rfds);
        struct timeval tv = {0, 200000};
        int n = select(master + 1, &rfds, nullptr, nullptr, &tv);
        if (n > 0) {
            ssize_t got = read(master, buf, sizeof(buf));
            if (got > 0 && capture != nullptr) {
                fwrite(buf, 1, static_cast<size_t>(got), capture);
                fflush(capture);
            }
        }
    }
    unlink(argv[1]);
    if (capture != nullptr) {
        fclose(capture);
    }
    close(slave);
    close(master);
    return 0;
}
