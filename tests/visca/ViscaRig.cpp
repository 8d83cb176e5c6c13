// One VISCA camera simulator on one transport and a client talking to it; see ViscaRig.h.
#include "tests/common/ProcessProbe.h"
#include "tests/visca/ViscaRig.h"

#include "camera/Connect.h"
#include "camera/ProtocolFactoryVisca.h"
#include "camera/visca/ViscaWebSocket.h"
#include "store/DeviceInfo.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

// Puts a simulator and a client or camera object together on one transport. startSim turns the
// transport into simulator options, and param turns the running simulator's READY word back into
// connection data, so it needs a started simulator. open and openCamera both go through these two
// and differ in what they create: a plain client or a camera object. close takes the connections
// down before the simulator.
const char *rigName(int transport)
{
    switch (transport) {
    case RIG_PTY:
        return "pty";
    case RIG_UDP:
        return "udp";
    case RIG_TCP:
        return "tcp";
    case RIG_IP:
        return "visca-ip";
    case RIG_WS:
        return "ws";
    default:
        return "?";
    }
}

// Length and sequence go out high byte first. An inquiry of 5 bytes with sequence 1 gives the
// bytes 01 10 00 05 00 00 00 01; a command has 00 in second place.
std::string ipHeaderHex(bool inquiry, int length, uint32_t sequence)
{
    uint8_t h[8] = {0x01, static_cast<uint8_t>(inquiry ? 0x10 : 0x00), static_cast<uint8_t>(length >> 8),
                    static_cast<uint8_t>(length), static_cast<uint8_t>(sequence >> 24), static_cast<uint8_t>(sequence >> 16),
                    static_cast<uint8_t>(sequence >> 8), static_cast<uint8_t>(sequence)};
    return hexText(h, 8);
}

ViscaRig::~ViscaRig()
{
    close();
}

bool ViscaRig::startSim(int transport, const std::vector<std::string> &simArgs)
{
    mTransport = transport;
    std::vector<std::string> args = {"--transport", rigName(transport)};
    if (transport == RIG_PTY) {
        args.insert(args.end(), {"--link", "{dir}/tty"});
    } else if (transport == RIG_WS) {
        args.insert(args.end(), {"--port", std::to_string(RIG_WS_PORT)});
    } else {
        // Port 0 lets the kernel choose a free port; param reads the chosen one from the READY
        // line.
        args.insert(args.end(), {"--bind", "127.0.0.1", "--port", "0"});
    }
    // The caller's options follow those of the transport.
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    return mSim.start(VISCA_SIM_PATH, args);
}

VISCAClientParam_t ViscaRig::param() const
{
    VISCAClientParam_t p;
    memset(&p, 0, sizeof(p));
    switch (mTransport) {
    case RIG_PTY:
        p.commType = VISCA_COMM_UART;
        p.baudrate = 9600;
        p.address = 1;
        snprintf(p.device, sizeof(p.device), "%s", mSim.readyWord().c_str());
        break;
    case RIG_UDP:
        p.commType = VISCA_COMM_UDP;
        break;
    case RIG_TCP:
        p.commType = VISCA_COMM_TCP;
        break;
    case RIG_IP:
        p.commType = VISCA_COMM_SONY_UDP;
        break;
    default:
        p.commType = VISCA_COMM_WEBSOCKET;
        break;
    }
    if (mTransport != RIG_PTY) {
        snprintf(p.ip, sizeof(p.ip), "127.0.0.1");
        // The WebSocket port is fixed by startSim, so it is not taken from the READY line.
        p.port = mTransport == RIG_WS ? RIG_WS_PORT : atoi(mSim.readyWord().c_str());
    }
    return p;
}

// On failure the simulator may already be running; it stays in mSim until close or the destructor
// stops it.
bool ViscaRig::open(int transport, const std::vector<std::string> &simArgs, int timeoutSeconds)
{
    if (!startSim(transport, simArgs)) {
        return false;
    }
    VISCAClientParam_t p = param();
    mClient = VISCA_creat_client(&p, 0, 0);
    if (mClient == nullptr) {
        return false;
    }
    VISCA_set_timeout(mClient, timeoutSeconds);
    return transport != RIG_WS || waitWebSocketConnected();
}

bool waitWebSocketConnected()
{
    // The connection is made by the service thread; commands before it would find none.
    long long end = monoMs() + 5000;
    while (!_VISCA_ws_is_connected() && monoMs() < end) {
        usleep(10 * 1000);
    }
    // Asked once more after the loop, so a connection made just at the time limit still counts.
    return _VISCA_ws_is_connected() == 1;
}

bool ViscaRig::openCamera(int transport, const std::vector<std::string> &simArgs, uint8_t viscaResponse)
{
    if (!startSim(transport, simArgs)) {
        return false;
    }
    VISCAClientParam_t p = param();
    ConnectInfo info;
    memset(&info, 0, sizeof(info));
    info.port = p.port;
    snprintf(info.host, sizeof(info.host), "%s", p.ip);
    switch (transport) {
    case RIG_PTY: {
        info.protocol = PROTOCOL_VISCA;
        info.baudrate = p.baudrate;
        info.address = p.address;
        ProtocolFactory *camera = new ProtocolFactoryVisca(&info, p.device);
        camera->setViscaResponse(viscaResponse);
        if (camera->init() != 0) {
            // mCamera is not set yet, so close would not find this object; it has to be freed
            // here.
            delete camera;
            return false;
        }
        mCamera = camera;
        return true;
    }
    case RIG_UDP:
        info.protocol = PROTOCOL_VISCA_UDP;
        break;
    case RIG_TCP:
        info.protocol = PROTOCOL_VISCA_TCP;
        break;
    case RIG_IP:
        info.protocol = PROTOCOL_SONY_VISCA_UDP;
        break;
    default:
        info.protocol = PROTOCOL_VISCA_WEBSOCKET;
        break;
    }
    // createConnect gets the address of mCamera and fills it itself, unlike the serial branch,
    // which assigns it after init succeeds.
    if (createConnect(&mCamera, &info, viscaResponse) != 0) {
        return false;
    }
    return transport != RIG_WS || waitWebSocketConnected();
}

void ViscaRig::close()
{
    // The simulator is still running while the camera object and the client are destroyed, so
    // their peer does not vanish under them.
    destroyConnect(&mCamera);
    VISCA_destroy_client(&mClient);
    mSim.stop();
}
