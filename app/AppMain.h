// Program start of ptz_keyboard: application log, signals, board set-up, the controller's life.
#pragma once

class Keyboard;

#define APP_LOG_MAX_SIZE 32768
// What app.log may reach between two checks of its size; lines beyond it are counted, not written.
#define APP_LOG_BOUND (2 * APP_LOG_MAX_SIZE)

// Set while the controller object exists; read by the signal thread under gKeyboardMutex.
extern Keyboard *gKeyboard;

int appMain();

void startAppLogThread();
void *appLogThread(void *arg);
int writeAppLog();
int checkAppLogSize();
void stopAppLogThread();
void installSignalHandlers();
void signalHandler(int sig);
void initPinMux();
void disableTcpTimestamps();
