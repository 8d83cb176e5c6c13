// A simulated Pelco camera on a pseudo-terminal: the unit opens the slave path as its serial port;
// a reader thread checks every byte with PelcoParser and keeps the records with monotonic time stamps.
// The slave is left in the pty's default (cooked) settings, so a unit that forgets raw mode has its
// bytes translated and the checker sees it.
#pragma once

#include <pthread.h>
#include <string>
#include <vector>

#include "sim/common/SimMode.h"
#include "sim/pelco/PelcoParser.h"

// Threads: start/stop/setMode from the owner's thread; records() and the waits from any thread.
// mMutex guards mRecords, mMode, mStop, mOpenBytes and mPasses.
class PelcoReceiver {
public:
    explicit PelcoReceiver(PelcoVariant variant, long long gapMs = 200);
    ~PelcoReceiver();
    PelcoReceiver(const PelcoReceiver &) = delete;
    PelcoReceiver &operator=(const PelcoReceiver &) = delete;

    // Opens the pty and starts the reader. 0 or -1.
    int start();
    void stop();
    const std::string &slavePath() const { return mSlavePath; }

    // SILENT: nothing is read (the port backs up); SLOW: 16 bytes per 20 ms; DRIP: one byte per 2 ms.
    void setMode(SimMode mode);

    std::vector<PelcoRecord> records();
    void clear();
    // Waits (at most timeoutMs) until at least count records are kept; true when they are.
    bool waitForRecords(size_t count, int timeoutMs);
    // Waits (at most timeoutMs) until every byte written so far is read and checked and no frame is
    // left open; true then. The records are final for what was written before the call.
    bool settle(int timeoutMs);

private:
    static void *readerMain(void *self);
    void readerLoop();
    int currentBaud();

    PelcoVariant mVariant;
    long long mGapUs;
    int mMaster;
    int mSlave; // kept open so the unit's close does not hang the line up
    std::string mSlavePath;
    pthread_t mThread;
    bool mThreadStarted;

    pthread_mutex_t mMutex;
    pthread_cond_t mCond;
    std::vector<PelcoRecord> mRecords;
    SimMode mMode;
    bool mStop;
    size_t mOpenBytes; // bytes of a frame not yet complete, as the reader last saw them
    unsigned long long mPasses; // reader loop passes done
};
