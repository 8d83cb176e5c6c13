// The simulated ONVIF camera as a program, for the sandbox's camera namespace and for trying the unit
// by hand: onvif_sim [--bind ADDR] [--port N] [--auth wsse|digest|digest-count|none] [--user U]
// [--password P] [--presets any|issued|numbered] [--stop lenient|strict] [--record FILE]. Runs until
// SIGINT or SIGTERM. digest-count refuses a zero or repeated nonce count; issued presets have tokens
// "PresetToken_1", ... of the camera's own, numbered ones "1", "2", ... in order of creation (no
// preset at start), and both refuse tokens the camera did not issue; a strict stop stops what its
// request does not name.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>

#include "sim/onvif/OnvifCameraSim.h"

int main(int argc, char **argv)
{
    OnvifSimConfig config;
    std::string bind = "127.0.0.1";
    std::string record;
    int port = 8080;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        const char *value = argv[i + 1];
        if (option == "--bind") {
            bind = value;
        } else if (option == "--port") {
            port = atoi(value);
        } else if (option == "--auth") {
            config.auth = strcmp(value, "digest") == 0         ? ONVIF_SIM_AUTH_DIGEST
                          : strcmp(value, "digest-count") == 0 ? ONVIF_SIM_AUTH_DIGEST_STRICT
                          : strcmp(value, "none") == 0         ? ONVIF_SIM_AUTH_NONE
                                                               : ONVIF_SIM_AUTH_WSSE;
        } else if (option == "--presets") {
            if (strcmp(value, "issued") == 0 || strcmp(value, "numbered") == 0) {
                config.presetTokens = ONVIF_SIM_PRESETS_ISSUED;
            }
            if (strcmp(value, "numbered") == 0) {
                config.presetTokenPrefix = "";
                config.presets = 0;
            }
        } else if (option == "--stop") {
            config.strictStop = strcmp(value, "strict") == 0;
        } else if (option == "--user") {
            config.username = value;
        } else if (option == "--password") {
            config.password = value;
        } else if (option == "--record") {
            record = value;
        } else {
            fprintf(stderr, "onvif_sim: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    OnvifCameraSim camera(config);
    if (!record.empty() && camera.setRecordFile(record) != 0) {
        fprintf(stderr, "onvif_sim: cannot write %s\n", record.c_str());
        return 1;
    }
    if (camera.start(port, bind) != 0) {
        fprintf(stderr, "onvif_sim: cannot listen on %s:%d\n", bind.c_str(), port);
        return 1;
    }
    printf("onvif_sim: listening on %s:%d\n", bind.c_str(), camera.port());
    fflush(stdout);
    int sig = 0;
    sigwait(&stop, &sig);
    camera.stop();
    return 0;
}
