// visca_sim: a stateful VISCA camera on a pseudo-terminal, UDP, TCP, VISCA-over-IP or WebSocket,
// scriptable to misbehave, recording every message with its time. Stopped by a signal.
#include "sim/common/ViscaSimModes.h"
#include "sim/visca/SimRecord.h"
#include "sim/visca/SimTransports.h"
#include "sim/visca/ViscaCameraSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns the command line into transport options and a camera configuration, opens the record,
// builds the camera, applies the initial states and hands over to one transport, whose result
// becomes the exit code. The order matters: the camera copies its configuration and keeps a
// pointer to the record, so both must be ready first. Bad arguments end with 2, a record that
// cannot be opened with 1.
void usage()
{
    fprintf(stderr,
            "usage: visca_sim --transport pty|udp|tcp|visca-ip|ws [--port N] [--bind IP] [--link PATH]\n"
            "       [--record FILE] [--reply MODE] [--script MODE,MODE,...] [--delay-ms N] [--late-ms N]\n"
            "       [--chain N] [--strict] [--greet] [--reply-head HEX] [--presets N] [--reply-port N]\n"
            "       [--tcp-mode normal|accept-close|never-accept] [--fine-stamps]\n"
            "       [--set ae|wb|focus|backlight|menu|expcomp|address|power=HEX]...\n");
}

// A negative value from the lookup means an unknown name. The message is printed here, so callers
// just return.
bool parseMode(const char *name, int *mode)
{
    *mode = viscaSimReplyFromName(name);
    if (*mode < 0) {
        fprintf(stderr, "unknown reply mode %s\n", name);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Writing to a peer that has gone would otherwise kill the process; now the write fails with
    // an error instead.
    signal(SIGPIPE, SIG_IGN);
    SimOptions options;
    ViscaSimConfig config;
    std::string recordPath;
    bool fineStamps = false;
    // Kept until the camera exists, which is after the whole command line has been read.
    std::vector<std::pair<std::string, int>> states;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Anything but these three flags is taken to need a value, unknown options included, so
        // one standing last leads to the usage text either way.
        bool takesValue = arg != "--strict" && arg != "--greet" && arg != "--fine-stamps";
        if (takesValue && value == nullptr) {
            usage();
            return 2;
        }
        if (arg == "--transport") {
            options.transport = value;
        } else if (arg == "--port") {
            options.port = atoi(value);
        } else if (arg == "--bind") {
            options.bindIp = value;
        } else if (arg == "--link") {
            options.link = value;
        } else if (arg == "--record") {
            recordPath = value;
        } else if (arg == "--reply") {
            if (!parseMode(value, &config.defaultReply)) {
                return 2;
            }
        } else if (arg == "--script") {
            std::string list = value;
            size_t start = 0;
            // The test includes the end of the list, so the empty name after a trailing comma also
            // reaches parseMode. For "a,b" the first comma is at 1 and the next name starts at 2.
            while (start <= list.size()) {
                size_t comma = list.find(',', start);
                std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                int mode = 0;
                if (!parseMode(name.c_str(), &mode)) {
                    return 2;
                }
                config.script.push_back(mode);
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
        } else if (arg == "--delay-ms") {
            config.delayMs = atoi(value);
        } else if (arg == "--late-ms") {
            config.lateMs = atoi(value);
        } else if (arg == "--chain") {
            config.chain = atoi(value);
        } else if (arg == "--strict") {
            options.strictIp = true;
        } else if (arg == "--greet") {
            // Set in both places because the transport and the camera each get their own settings.
            options.greet = true;
            config.greet = true;
        } else if (arg == "--reply-head") {
            // Read as hexadecimal and cut to one byte. 0 keeps the header derived from the
            // camera's address.
            config.replyHead = static_cast<int>(strtol(value, nullptr, 16)) & 0xFF;
        } else if (arg == "--presets") {
            config.presets = atoi(value);
        } else if (arg == "--fine-stamps") {
            fineStamps = true;
        } else if (arg == "--reply-port") {
            options.replyPort = atoi(value);
        } else if (arg == "--tcp-mode") {
            options.tcpMode = viscaSimTcpModeFromName(value);
            if (options.tcpMode < 0) {
                usage();
                return 2;
            }
        } else if (arg == "--set") {
            std::string setting = value;
            size_t eq = setting.find('=');
            if (eq == std::string::npos) {
                usage();
                return 2;
            }
            // The value is hexadecimal with or without 0x, so "ae=0A" gives the name ae and the
            // value 10.
            states.push_back({setting.substr(0, eq), static_cast<int>(strtol(setting.c_str() + eq + 1, nullptr, 16))});
        } else {
            usage();
            return 2;
        }
        // Steps over the value so that it is not read as the next option.
        if (takesValue) {
            i++;
        }
    }
    // Declared before the camera so that it outlives the pointer the camera keeps.
    SimRecord record;
    record.setFineStamps(fineStamps);
    if (!record.open(recordPath.empty() ? nullptr : recordPath.c_str())) {
        perror("record");
        return 1;
    }
    ViscaCameraSim camera(config, &record);
    // Applied in command-line order, so the last setting of a name wins.
    for (const auto &s : states) {
        if (!camera.setState(s.first, s.second)) {
            fprintf(stderr, "unknown state %s\n", s.first.c_str());
            return 2;
        }
    }
    if (options.transport == "pty") {
        return runPty(options, &camera, &record);
    }
    // Both names lead to the same function, which receives the chosen one in options.
    if (options.transport == "udp" || options.transport == "visca-ip") {
        return runUdp(options, &camera, &record);
    }
    if (options.transport == "tcp") {
        return runTcp(options, &camera, &record);
    }
    if (options.transport == "ws") {
        return runWebSocket(options, &camera, &record);
    }
    // Reached when the transport name matches none of those above, after the record has already
    // been opened.
    usage();
    return 2;
}
