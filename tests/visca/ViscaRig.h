// One VISCA camera simulator on one transport and a library client talking to it: the fixture of the
// tests that run the same cases over the pty, UDP, TCP, VISCA-over-IP and WebSocket.
#pragma once

#include "camera/ProtocolFactory.h"
#include "camera/visca/ViscaClient.h"
#include "sim/common/HexText.h"
#include "tests/visca/SimProcess.h"

#include <string>
#include <vector>

enum RigTransport { RIG_PTY = 1, RIG_UDP = 2, RIG_TCP = 4, RIG_IP = 8, RIG_WS = 16 };
#define RIG_ALL (RIG_PTY | RIG_UDP | RIG_TCP | RIG_IP | RIG_WS)

const char *rigName(int transport);

// The port the WebSocket simulator listens on; each test process has a network of its own.
#define RIG_WS_PORT 18080

class ViscaRig {
public:
    ~ViscaRig();
    // Starts the simulator with extra arguments, then creates the client (reply timeout in seconds).
    bool open(int transport, const std::vector<std::string> &simArgs, int timeoutSeconds = 1);
    // Starts the simulator, then makes the camera object of the transport as the controller does:
    // createConnect for the network transports, the VISCA class on the simulator's pty for the serial
    // line (createConnect opens the board's fixed port there).
    bool openCamera(int transport, const std::vector<std::string> &simArgs, uint8_t viscaResponse);
    // Starts only the simulator; client() stays NULL.
    bool startSim(int transport, const std::vector<std::string> &simArgs);
    // The parameter record of a client of the running simulator.
    VISCAClientParam_t param() const;
    void close();

    VISCAClient_t *client() { return mClient; }
    ProtocolFactory *camera() { return mCamera; }
    // The slot of the camera object, for a test that reconnects it with createConnect.
    ProtocolFactory **cameraSlot() { return &mCamera; }
    SimProcess &sim() { return mSim; }
    int transport() const { return mTransport; }
    // The VISCA messages the simulator received, as hex, with the VISCA-over-IP header left in place.
    std::vector<std::string> received() const { return mSim.texts("RX"); }

private:
    int mTransport = 0;
    SimProcess mSim;
    VISCAClient_t *mClient = nullptr;
    ProtocolFactory *mCamera = nullptr;
};

// Waits (bounded) until the WebSocket client has its connection.
bool waitWebSocketConnected();

// The VISCA-over-IP header text of a message of length bytes: payload type, length, sequence.
std::string ipHeaderHex(bool inquiry, int length, uint32_t sequence);
