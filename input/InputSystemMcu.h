// The keypad microcontroller link on its UART: reads 6-byte frames, checks head and sum, turns them
// into input events through the keypad parser, stores joystick calibration answers in config.xml, and
// sends the light, tone and query frames the controller asks for.
//
// Threads: INPUT_SYSTEM runs onInput and dispatchMcuFrame (it alone replaces the parser after init);
// any thread may call the senders, mcuKeyOfKeyCode and the event getters. mMutex (InputSystem)
// serialises every UART write, the queue calls, the parser's replacement and key lookups through it.
#pragma once

#include <atomic>
#include <cstdint>

#include "input/InputSystem.h"
#include "input/McuFrame.h"

class McuCmdParser;

#define MCU_UART_DEVICE "/dev/ttyAMA2"
#define MCU_UART_BAUDRATE 9600
// The first byte of a frame is awaited this long per read; the rest of a started frame in waits of
// the same length for as long as the input thread runs.
#define MCU_FIRST_BYTE_WAIT_S 1
#define MCU_RECV_BUF_LEN 192

class InputSystemMcu : public InputSystem {
public:
    // configPath: the settings file the calibration answers are written to.
    explicit InputSystemMcu(const char *configPath = nullptr);
    ~InputSystemMcu() override;

    using InputSystem::init;
    int init(const char *device, int baudrate) override;
    int deinit() override;
    int getJoystickX() override;
    int getJoystickY() override;
    int getJoystickZ() override;
    int getRockerSwitch() override;
    int onInput(InputEvent *out) override;

    // Sets the frame's checksum and writes its 6 bytes; 0, or -1 (UART closed or write failed).
    int sendUartCmd(McuFrame *frame, int length);
    // Acts on one checked frame; 0 when out now holds an event, -1 when the frame made none.
    int dispatchMcuFrame(const McuFrame *frame, InputEvent *out);
    int parseFrame(const McuFrame *frame, InputEvent *out);
    // dispatchMcuFrame into a fresh event, queued when one was made; 0.
    int handleFrame(const McuFrame *frame);

    McuCmdParser *getParser();
    // The microcontroller's key of a key code under mMutex; -1 when unmapped or without a parser.
    int keyOfKeyCode(int keyCode);
    bool isCommitLed() const;

    int sendHello();
    int queryFeatures();
    int queryJoystickX();
    int queryJoystickY();
    int queryJoystickZ();
    int queryRockerSwitch();
    int setKeyLed(uint8_t mcuKey, bool on, uint8_t value);
    int setButtonTone(bool on);
    // MCU_CMD_COMMIT_LED, only when the microcontroller asked for it; 0 otherwise.
    int commitLeds();
    int allLedsOff();
    int allLedsOn();

private:
    // Both hold mMutex while they change the parser.
    void createParser(int hardwareType);
    void destroyParser();
    int dispatchJoystick(const McuFrame *frame, InputEvent *out);
    int storeCalibration(const McuFrame *frame);
    // Waits for the rest of a started frame; true when all 6 bytes are in.
    bool readFrameRest();
    void clearReceiveState();

    char mConfigPath[256];
    // Set by the input thread on MCU_CMD_FEATURES, read by senders without the lock.
    std::atomic<unsigned char> mCommitLed;
    // Written under mMutex; read without it by the input thread, the only other writer's thread.
    int mUartFd;
    // Joystick repeat state: only INPUT_SYSTEM touches it once init is done.
    int mJoyDir;
    int mLastJoyDir;
    int mJoyPan;
    int mLastJoyPan;
    int mJoyTilt;
    int mLastJoyTilt;
    // Owned; replaced under mMutex by the input thread, read by it without the lock.
    McuCmdParser *mParser;
    // Receive state of onInput, INPUT_SYSTEM only; empty between calls.
    int mReceived;
    int mWaiting;
    uint8_t mRecvBuf[MCU_RECV_BUF_LEN];
};

// Free functions of the rest of the controller; each does nothing and answers 0 for a NULL object,
// but mcuKeyOfKeyCode, which answers -1.
int mcuKeyOfKeyCode(InputSystemMcu *obj, int keyCode);
int mcuSendHello(InputSystemMcu *obj);
int mcuCommitLeds(InputSystemMcu *obj);
int mcuSetKeyLedOn(InputSystemMcu *obj, int mcuKey, int value);
int mcuSetKeyLedOff(InputSystemMcu *obj, int mcuKey, int value);
int mcuAllLedsOn(InputSystemMcu *obj);
int mcuAllLedsOff(InputSystemMcu *obj);
int mcuButtonToneOff(InputSystemMcu *obj);
int mcuButtonToneOn(InputSystemMcu *obj);
int mcuQueryFeatures(InputSystemMcu *obj);
