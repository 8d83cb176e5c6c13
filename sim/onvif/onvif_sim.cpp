// The simulated ONVIF camera as a program: onvif_sim [port] [wsse|digest|none], runs until SIGINT or
// SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "sim/onvif/OnvifCameraSim.h"

int main(int argc, char **argv)
{
    OnvifSimConfig config;
    int port = argc > 1 ? atoi(argv[1]) : 8080;
    if (argc > 2) {
        config.auth = strcmp(argv[2], "digest") == 0 ? ONVIF_SIM_AUTH_DIGEST
                      : strcmp(argv[2], "none") == 0 ? ONVIF_SIM_AUTH_NONE
                                                     : ONVIF_SIM_AUTH_WSSE;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    OnvifCameraSim camera(config);
    if (camera.start(port) != 0) {
        fprintf(stderr, "onvif_sim: cannot listen on port %d\n", port);
        return 1;
    }
    printf("onvif_sim: listening on 127.0.0.1:%d\n", camera.port());
    fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    camera.stop();
    return 0;
}
