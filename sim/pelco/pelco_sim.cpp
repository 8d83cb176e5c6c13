// pelco_sim: a Pelco-D or Pelco-P camera on a pty for the sandbox and the whole-program tests. It links
// the pty's slave at LINK (e.g. /dev/ttyAMA1), checks every frame the unit sends and appends one line
// per record to RECORD: "<monotonic us> <FRAME|STRAY|BAD_SUM|BAD_END|SHORT> <baud> <hex bytes>".
// Usage: pelco_sim -p d|p [-l LINK] [-o RECORD] [-m normal|silent|slow|drip] [-g GAP_MS]
// Prints "pty <slave path>" once the line is ready; runs until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>
#include <unistd.h>

#include "sim/pelco/PelcoReceiver.h"

namespace {

volatile sig_atomic_t gStop = 0;

void onStop(int)
{
    gStop = 1;
}

void usage()
{
    fprintf(stderr, "usage: pelco_sim -p d|p [-l LINK] [-o RECORD] [-m MODE] [-g GAP_MS]\n");
}

void writeRecords(FILE *out, const std::vector<PelcoRecord> &records, size_t *written)
{
    for (; *written < records.size(); (*written)++) {
        const PelcoRecord &r = records[*written];
        fprintf(out, "%lld %s %d", r.timeUs, pelcoRecordKindName(r.kind), r.baud);
        for (uint8_t b : r.bytes) {
            fprintf(out, " %02x", b);
        }
        fputc('\n', out);
    }
    fflush(out);
}

} // namespace

int main(int argc, char **argv)
{
    const char *variant = nullptr;
    const char *link = nullptr;
    const char *recordPath = nullptr;
    SimMode mode = SIM_MODE_NORMAL;
    long long gapMs = 200;
    int opt;
    while ((opt = getopt(argc, argv, "p:l:o:m:g:")) != -1) {
        switch (opt) {
        case 'p':
            variant = optarg;
            break;
        case 'l':
            link = optarg;
            break;
        case 'o':
            recordPath = optarg;
            break;
        case 'm':
            if (simModeFromName(optarg, &mode) != 0) {
                usage();
                return 2;
            }
            break;
        case 'g':
            gapMs = atoll(optarg);
            break;
        default:
            usage();
            return 2;
        }
    }
    if (variant == nullptr || (strcmp(variant, "d") != 0 && strcmp(variant, "p") != 0) || gapMs <= 0) {
        usage();
        return 2;
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    FILE *out = stdout;
    if (recordPath != nullptr) {
        out = fopen(recordPath, "a");
        if (out == nullptr) {
            perror("pelco_sim: record file");
            return 1;
        }
    }
    PelcoReceiver receiver(strcmp(variant, "d") == 0 ? PELCO_VARIANT_D : PELCO_VARIANT_P, gapMs);
    if (receiver.start() != 0) {
        perror("pelco_sim: pty");
        return 1;
    }
    receiver.setMode(mode);
    if (link != nullptr) {
        unlink(link);
        if (symlink(receiver.slavePath().c_str(), link) != 0) {
            perror("pelco_sim: link");
            return 1;
        }
    }
    printf("pty %s\n", receiver.slavePath().c_str());
    fflush(stdout);

    size_t written = 0;
    while (!gStop) {
        struct timespec ts = {0, 10 * 1000000L};
        nanosleep(&ts, nullptr);
        writeRecords(out, receiver.records(), &written);
    }
    receiver.settle(500);
    writeRecords(out, receiver.records(), &written);
    receiver.stop();
    if (link != nullptr) {
        unlink(link);
    }
    if (out != stdout) {
        fclose(out);
    }
    return 0;
}
