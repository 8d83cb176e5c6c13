// Pelco-D/P camera control over the serial port; see ProtocolFactoryPelco.h.
#include "camera/ProtocolFactoryPelco.h"

#include <unistd.h>

#include "camera/PelcoCommands.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/SerialPortLock.h"
#include "common/Uart.h"
#include "common/Utils.h"

namespace {

// Speed byte of a movement: the block's float clamped in place (as a float, so NaN, negatives and
// huge values never reach an integer conversion), then truncated.
int speedOf(float *field)
{
    *field = clampCtrlFloat(*field, PELCO_SPEED_MAX);
    // Truncation drops the fraction, so 12.9 goes out as 12. The caller's block keeps the clamped
    // 12.9, because only the returned copy is an integer.
    return static_cast<int>(*field);
}

// Range test for values that travel as one byte of a frame. 255 passes; -1 and 256 are refused.
// Cut to its low byte, 300 would address number 44.
bool fitsByte(int value)
{
    return value >= 0 && value <= 255;
}

// Turns the internal code of runPtzCmd or runImageCmd into the CtrlResult the caller sees. An
// unknown command stays distinguishable as not supported; a refused argument and a failed write
// both become a plain failure.
int mapResult(int rc)
{
    if (rc == 0) {
        return CTRL_RESULT_SUCC;
    }
    if (rc == CTRL_ERR_UNKNOWN_CMD) {
        return CTRL_RESULT_NOT_SUPPORT;
    }
    return CTRL_RESULT_FAIL;
}

} // namespace

// Stores settings and opens nothing; init uses them later. With a null info, protocol, baud rate
// and address are not assigned here.
ProtocolFactoryPelco::ProtocolFactoryPelco(int frameProtocol, const ConnectInfo *info, const char *device)
    : mFrameProtocol(frameProtocol), mPortLock(nullptr)
{
    copyString(mDevice, device != nullptr ? device : PATH_TTY_CAMERA, sizeof(mDevice));
    if (info != nullptr) {
        mClient.uartProtocol = info->protocol;
        mClient.baudrate = info->baudrate;
        mClient.address = info->address;
    }
    // -1 marks a closed port. It must be set before the first deinit, because closePort closes any
    // descriptor from 0 upwards and 0 is a valid one.
    mClient.uartFd = -1;
}

ProtocolFactoryPelco::~ProtocolFactoryPelco()
{
    // The twin's part is already destroyed here, so this virtual call runs this class's deinit.
    deinit();
}

// Takes no lock itself; deinit calls it with mLock held for writing. Resetting uartFd makes a
// second call do nothing, so a descriptor number the system has since reused is not closed by
// mistake.
int ProtocolFactoryPelco::closePort()
{
    if (mClient.uartFd >= 0) {
        close(mClient.uartFd);
        mClient.uartFd = -1;
    }
    return 0;
}

int ProtocolFactoryPelco::deinit()
{
    WriteLockGuard guard(&mLock);
    return closePort();
}

// Opens the port into the given client. The address is checked first, so an illegal one (below 0
// or above 255) fails without touching the device. init calls this with mLock held.
int ProtocolFactoryPelco::initProtocolFactoryUart(ProtocolClient *client)
{
    if (client == nullptr) {
        LOG_ERR("client illegal");
        return -1;
    }
    if (client->address < 0 || client->address > 255) {
        LOG_ERR("address illegal");
        return -1;
    }
    // The line runs with 8 data bits, 1 stop bit and no parity; the baud rate comes from the
    // connect info.
    client->uartFd = initUart(mDevice, client->baudrate, 8, 1, 'N');
    if (client->uartFd < 0) {
        client->uartFd = -1;
        return -1;
    }
    return 0;
}

// May be called again on an open object: the old descriptor is closed before the port is opened
// anew. Returns 0, or -1 with the port closed.
int ProtocolFactoryPelco::init()
{
    // deinit takes mLock itself, so both calls of it stand outside the locked scope below.
    deinit();
    int rc;
    {
        WriteLockGuard guard(&mLock);
        rc = initProtocolFactoryUart(&mClient);
        if (rc == 0) {
            // Fetched by device path, so it is the lock that other writers of the same path share.
            // It is set under mLock, which control calls hold when they read mPortLock.
            mPortLock = getSerialPortLock(mDevice);
        }
    }
    if (rc != 0) {
        LOG_ERR("init uart fail");
        deinit();
        return -1;
    }
    return 0;
}

// Sends a tour as one begin frame, one frame per point and one end frame: 3 points make 5 calls.
// Runs inside ptzCtrl's locks, so the sequence is not interleaved with other users of the port
// lock.
int ProtocolFactoryPelco::programTour(const PelcoTour *tour)
{
    // Every field is checked before the first frame: a camera left with half a tour, or one that
    // got a preset number cut to its low byte, runs a tour nobody programmed.
    if (tour->count <= 0 || tour->count > PELCO_TOUR_MAX_POINTS || !fitsByte(tour->tour)) {
        LOG_ERR("tour %d with %d points illegal", tour->tour, tour->count);
        return -1;
    }
    for (int i = 0; i < tour->count; i++) {
        const PelcoTourPoint &p = tour->points[i];
        if (!fitsByte(p.preset) || !fitsByte(p.speed) || !fitsByte(p.stayTime)) {
            LOG_ERR("tour point %d (preset %d, speed %d, stay %d) illegal", i, p.preset, p.speed, p.stayTime);
            return -1;
        }
    }
    const int fd = mClient.uartFd;
    const int address = mClient.address;
    // A failed begin ends the attempt, so no point is sent to a camera that was not told a tour
    // follows.
    if (pelcoTourBegin(mFrameProtocol, fd, address, tour->tour) != 0) {
        return -1;
    }
    for (int i = 0; i < tour->count; i++) {
        const PelcoTourPoint &p = tour->points[i];
        if (pelcoTourPoint(mFrameProtocol, fd, address, p.preset, p.speed, p.stayTime) != 0) {
            return -1; // no end frame after a failed point
        }
    }
    return pelcoTourEnd(mFrameProtocol, fd, address);
}

// Maps a command to its frame call, using the descriptor and address read under mLock by the
// caller, ptzCtrl. Returns 0, -1 for a refused argument, CTRL_ERR_UNKNOWN_CMD, or the code of the
// frame call.
int ProtocolFactoryPelco::runPtzCmd(int cmd, CtrlParam *param)
{
    const int proto = mFrameProtocol;
    const int fd = mClient.uartFd;
    const int address = mClient.address;
    // Lists the commands that read param, so a null block is refused before the second switch
    // dereferences it. A new command that uses param must be added here as well. Stop, zoom and
    // pattern commands work with a null block.
    switch (cmd) {
    case CTRL_PTZ_UP:
    case CTRL_PTZ_DOWN:
    case CTRL_PTZ_LEFT:
    case CTRL_PTZ_RIGHT:
    case CTRL_PTZ_UP_LEFT:
    case CTRL_PTZ_UP_RIGHT:
    case CTRL_PTZ_DOWN_LEFT:
    case CTRL_PTZ_DOWN_RIGHT:
    case CTRL_PTZ_SET_PRESET:
    case CTRL_PTZ_CALL_PRESET:
    case CTRL_PTZ_CLEAR_PRESET:
    case CTRL_PTZ_SET_TOUR:
    case CTRL_PTZ_CALL_TOUR:
        if (param == nullptr) {
            LOG_ERR("param is NULL");
            return -1;
        }
        break;
    default:
        break;
    }

    switch (cmd) {
    case CTRL_PTZ_UP:
        // A single-axis move uses the speed of its own axis; the diagonals below clamp and send
        // both.
        return pelcoUp(proto, fd, address, speedOf(&param->tiltSpeed));
    case CTRL_PTZ_DOWN:
        return pelcoDown(proto, fd, address, speedOf(&param->tiltSpeed));
    case CTRL_PTZ_LEFT:
        return pelcoLeft(proto, fd, address, speedOf(&param->panSpeed));
    case CTRL_PTZ_RIGHT:
        return pelcoRight(proto, fd, address, speedOf(&param->panSpeed));
    case CTRL_PTZ_UP_LEFT:
        return pelcoUpLeft(proto, fd, address, speedOf(&param->panSpeed), speedOf(&param->tiltSpeed));
    case CTRL_PTZ_UP_RIGHT:
        return pelcoUpRight(proto, fd, address, speedOf(&param->panSpeed), speedOf(&param->tiltSpeed));
    case CTRL_PTZ_DOWN_LEFT:
        return pelcoDownLeft(proto, fd, address, speedOf(&param->panSpeed), speedOf(&param->tiltSpeed));
    case CTRL_PTZ_DOWN_RIGHT:
        return pelcoDownRight(proto, fd, address, speedOf(&param->panSpeed), speedOf(&param->tiltSpeed));
    case CTRL_PTZ_STOP:
    case CTRL_PTZ_ZOOM_STOP:
    case CTRL_PTZ_STOP_PATTERN:
        // Movement, zoom and a running pattern all end with the same stop call.
        return pelcoStop(proto, fd, address);
    case CTRL_PTZ_ZOOM_TELE:
    case CTRL_PTZ_ZOOM_TELE_SPEED:
        // The zoom calls take no speed, so the speed variants behave exactly like the plain ones.
        return pelcoZoomTele(proto, fd, address);
    case CTRL_PTZ_ZOOM_WIDE:
    case CTRL_PTZ_ZOOM_WIDE_SPEED:
        return pelcoZoomWide(proto, fd, address);
    case CTRL_PTZ_SET_PRESET:
    case CTRL_PTZ_CALL_PRESET:
    case CTRL_PTZ_CLEAR_PRESET:
        // Shared by the three preset commands, so none of them can send a number that does not fit
        // its byte.
        if (!fitsByte(param->preset)) {
            LOG_ERR("preset %d illegal", param->preset);
            return -1;
        }
        if (cmd == CTRL_PTZ_SET_PRESET) {
            return pelcoSetPreset(proto, fd, address, param->preset);
        }
        if (cmd == CTRL_PTZ_CALL_PRESET) {
            return pelcoCallPreset(proto, fd, address, param->preset);
        }
        return pelcoClearPreset(proto, fd, address, param->preset);
    case CTRL_PTZ_SET_TOUR:
        return programTour(&param->pelcoTour);
    case CTRL_PTZ_CALL_TOUR:
        if (!fitsByte(param->tour)) {
            LOG_ERR("tour %d illegal", param->tour);
            return -1;
        }
        return pelcoCallTour(proto, fd, address, param->tour);
    case CTRL_PTZ_PATTERN_START:
        return pelcoPatternStart(proto, fd, address);
    case CTRL_PTZ_PATTERN_STOP:
        return pelcoPatternStop(proto, fd, address);
    case CTRL_PTZ_CALL_PATTERN:
        return pelcoCallPattern(proto, fd, address);
    default:
        LOG_ERR("unknow ptz cmd");
        return CTRL_ERR_UNKNOWN_CMD;
    }
}

int ProtocolFactoryPelco::runImageCmd(int cmd)
{
    const int proto = mFrameProtocol;
    const int fd = mClient.uartFd;
    const int address = mClient.address;
    switch (cmd) {
    case CTRL_IMAGE_FOCUS_AUTO:
        return pelcoFocusAuto(proto, fd, address);
    case CTRL_IMAGE_FOCUS_FAR:
    case CTRL_IMAGE_FOCUS_FAR_SPEED:
        return pelcoFocusFar(proto, fd, address);
    case CTRL_IMAGE_FOCUS_NEAR:
    case CTRL_IMAGE_FOCUS_NEAR_SPEED:
        return pelcoFocusNear(proto, fd, address);
    case CTRL_IMAGE_MANUAL_FOCUS_FAR:
    case CTRL_IMAGE_MANUAL_FOCUS_FAR_SPEED:
        // The move follows only when switching to manual focus succeeded; otherwise the command
        // fails without moving the lens.
        if (pelcoFocusManual(proto, fd, address) != 0) {
            return -1;
        }
        return pelcoFocusFar(proto, fd, address);
    case CTRL_IMAGE_MANUAL_FOCUS_NEAR:
    case CTRL_IMAGE_MANUAL_FOCUS_NEAR_SPEED:
        if (pelcoFocusManual(proto, fd, address) != 0) {
            return -1;
        }
        return pelcoFocusNear(proto, fd, address);
    case CTRL_IMAGE_FOCUS_STOP:
        // Sent twice: a camera that missed the first stop must not keep driving its focus.
        pelcoFocusStop(proto, fd, address);
        // The answer is the second call's code; a failure of the first is ignored.
        return pelcoFocusStop(proto, fd, address);
    default:
        LOG_ERR("unknow image cmd");
        return CTRL_ERR_UNKNOWN_CMD;
    }
}

// Takes mLock first and the port lock second, the same order as imageCtrl; keep it, since opposite
// orders could deadlock. Both are released before the code is mapped. Movement commands may leave
// clamped speeds in the caller's block.
int ProtocolFactoryPelco::ptzCtrl(int cmd, CtrlParam *param)
{
    int rc;
    {
        CommandLockGuard command(&mLock, cmd);
        if (!command.held()) {
            // The command was not given the lock, so it fails without sending anything.
            return CTRL_RESULT_FAIL;
        }
        MutexLockGuard port(mPortLock);
        rc = runPtzCmd(cmd, param);
    }
    return mapResult(rc);
}

// The parameter block is ignored: the speed variants of the focus commands send the same frames as
// the plain ones.
int ProtocolFactoryPelco::imageCtrl(int cmd, CtrlParam *)
{
    int rc;
    {
        CommandLockGuard command(&mLock, cmd);
        if (!command.held()) {
            return CTRL_RESULT_FAIL;
        }
        MutexLockGuard port(mPortLock);
        rc = runImageCmd(cmd);
    }
    return mapResult(rc);
}

// Takes no lock and writes no frame here.
int ProtocolFactoryPelco::menuCtrl(int, CtrlParam *)
{
    return refuseMenuCommand();
}

// This and the queries below return constants and read no member, so they need no lock and answer
// the same before init.
int ProtocolFactoryPelco::isPresetTourSupported()
{
    return 1;
}

int ProtocolFactoryPelco::isPatternSupported()
{
    return 1;
}

int ProtocolFactoryPelco::isAuxCommandSupported()
{
    return 1;
}

int ProtocolFactoryPelco::getMaxPresetTourNumber()
{
    return 5;
}

// Matches the upper end of the range fitsByte lets through for presets.
int ProtocolFactoryPelco::getMaxPresetNumber()
{
    return 255;
}

// The largest stay time programTour accepts for a tour point.
int ProtocolFactoryPelco::getMaxStayTime()
{
    return 255;
}

int ProtocolFactoryPelco::getMinStayTime()
{
    return 1;
}
