// keypad_simctl: sends one command to a running keypad simulator and prints its reply, for people
// driving the sandbox by hand. Usage: keypad_simctl [-s SOCKET] COMMAND WORDS...
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/keypad/KeypadSimClient.h"
#include "sim/keypad/KeypadSimProtocol.h"

int main(int argc, char **argv)
{
    const char *socketPath = KEYPAD_SIM_DEFAULT_CONTROL;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-s") == 0) {
        socketPath = argv[2];
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: keypad_simctl [-s SOCKET] COMMAND WORDS...\n");
        return 2;
    }
    std::string line;
    for (int i = first; i < argc; i++) {
        line += (i > first ? " " : "") + std::string(argv[i]);
    }
    KeypadSimClient client;
    if (client.attach(socketPath, 2000) != 0) {
        fprintf(stderr, "keypad_simctl: no simulator at %s\n", socketPath);
        return 1;
    }
    std::string reply;
    int rc = client.command(line, &reply);
    printf("%s\n", reply.c_str());
    return rc == 0 ? 0 : 1;
}
