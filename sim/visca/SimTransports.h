// Transports of the VISCA camera simulator. Each opens its channel, writes the READY line, and then
// serves until the process is stopped.
#pragma once

#include <string>

class SimRecord;
class ViscaCameraSim;

struct SimOptions {
    std::string transport;          // "pty", "udp", "tcp", "visca-ip", "ws"
    int port = 0;                   // 0: any free port (udp, tcp, visca-ip), named in the READY line
    std::string bindIp = "0.0.0.0";
    std::string link;               // pty: a symbolic link to the terminal, such as a device path
    int replyPort = 0;              // visca-ip: answer to this port of the sender instead of its own
    int tcpMode = 0;                // ViscaSimTcpMode
    bool strictIp = false;          // visca-ip: reset first, payload types by message, sequence numbers
    bool greet = false;             // tcp: 88 38 FF on every new connection
};

int runPty(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record);
int runUdp(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record); // udp and visca-ip
int runTcp(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record);
int runWebSocket(const SimOptions &options, ViscaCameraSim *camera, SimRecord *record);
