// keypad_sim: the keypad microcontroller on a pty for tests and the sandbox run.
// Usage: keypad_sim --link PATH [--control SOCKET] [--capture FILE] [--log FILE]
//                   [--hwtype N] [--features N] [--silent] [--boot]
// Runs until SIGTERM or SIGINT, or a "quit" on the control socket (see KeypadSimProtocol.h).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/keypad/KeypadSim.h"
#include "sim/keypad/KeypadSimProtocol.h"

namespace {
volatile sig_atomic_t gStop = 0;
void onStop(int) { gStop = 1; }

int usage()
{
    fprintf(stderr, "usage: keypad_sim --link PATH [--control SOCKET] [--capture FILE] [--log FILE]\n"
                    "                  [--hwtype N] [--features N] [--silent] [--boot]\n");
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    const char *link = nullptr;
    const char *control = KEYPAD_SIM_DEFAULT_CONTROL;
    const char *capture = nullptr;
    const char *log = nullptr;
    KeypadSim sim;
    for (int i = 1; i < argc; i++) {
        const char *opt = argv[i];
        if (strcmp(opt, "--silent") == 0) {
            sim.setAnswers(false);
            continue;
        }
        if (strcmp(opt, "--boot") == 0) {
            sim.setBootMode(true);
            continue;
        }
        if (i + 1 >= argc) {
            return usage();
        }
        const char *value = argv[++i];
        if (strcmp(opt, "--link") == 0) {
            link = value;
        } else if (strcmp(opt, "--control") == 0) {
            control = value;
        } else if (strcmp(opt, "--capture") == 0) {
            capture = value;
        } else if (strcmp(opt, "--log") == 0) {
            log = value;
        } else if (strcmp(opt, "--hwtype") == 0) {
            sim.setHardwareType(static_cast<unsigned char>(strtol(value, nullptr, 0)));
        } else if (strcmp(opt, "--features") == 0) {
            sim.setFeatures(static_cast<unsigned char>(strtol(value, nullptr, 0)));
        } else {
            return usage();
        }
    }
    if (link == nullptr) {
        return usage();
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    if (sim.open(link, control, capture, log) != 0) {
        sim.close();
        return 1;
    }
    int rc = sim.run(&gStop);
    sim.close();
    return rc == 0 ? 0 : 1;
}
