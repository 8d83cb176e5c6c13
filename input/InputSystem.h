// Source of input events: a thread "INPUT_SYSTEM" that asks the variant for one input after another
// and queues what it produced for the controller's input loop, which may sleep on its queue signal
// until something is queued. A variant's onInput waits for its device itself; one that has nothing to wait on
// (no device, a fault) is asked once per INPUT_POLL_PERIOD_MS. Variants (the keypad link) override the
// virtual operations; this base answers -1 for each.
#pragma once

#include <atomic>
#include <pthread.h>

#include "common/ListQueue.h"
#include "common/WakeSignal.h"
#include "input/InputEvent.h"

#define INPUT_EVENT_QUEUE_MAX 16
// The fuzz build sets it to 0: its keypad target feeds junk by the byte and must not wait out the pauses.
#ifndef INPUT_POLL_PERIOD_MS
#define INPUT_POLL_PERIOD_MS 20
#endif

class InputSystem {
public:
    InputSystem();
    virtual ~InputSystem();
    InputSystem(const InputSystem &) = delete;
    InputSystem &operator=(const InputSystem &) = delete;

    virtual int init();
    virtual int init(const char *device, int baudrate);
    virtual int deinit();
    // Calibration queries; the keypad link sends them and answers 0, the value arrives later.
    virtual int getJoystickX();
    virtual int getJoystickY();
    virtual int getJoystickZ();
    virtual int getRockerSwitch();
    // Reads at most one input into out (prepared with clearInputEvent): 0 when it produced an event.
    virtual int onInput(InputEvent *out);

    // Starts the input thread (joinable); 0 also when it already runs, -1 when it cannot start.
    int run();
    // Stops and joins the input thread; 0.
    int stop();
    // Queues a copy of event stamped with the monotonic clock; 0, or -1 (NULL, no memory, no queue).
    // A full queue drops its oldest event that the overflow rule does not keep.
    int setInputEvent(const InputEvent *event);
    // The events a full queue keeps while it holds others (the controller keeps those that end a
    // motion, so a stop is not lost to a burst of moves). NULL: none. Set before run().
    typedef bool (*OverflowKeep)(const InputEvent *event);
    void setOverflowKeep(OverflowKeep keep) { mOverflowKeep = keep; }
    // The oldest queued event (the caller frees it with free), or NULL.
    InputEvent *getInputEvent();
    int getInputEventCount();
    // Posted after every event queued from now on; NULL for none. The signal must outlive the
    // queueing (the consumer sets it while it runs and clears it before it ends).
    void setQueueSignal(WakeSignal *signal) { mQueueSignal = signal; }

protected:
    static void *inputThreadBody(void *arg);
    // Pushes an event the caller allocated and posts the queue signal; 0, or -1 (the event is not
    // taken: the caller frees it). Takes mMutex.
    int pushInputEvent(InputEvent *event);

    // 1 while the input thread is to run; read by that thread, written by run and stop.
    std::atomic<unsigned char> mRunning;
    // Set before the input thread runs; read by it.
    OverflowKeep mOverflowKeep;
    // Guarded by mMutex (made and destroyed by the variant's init and deinit).
    ListQueue *mEventQueue;
    pthread_t mThread;
    // Guards mEventQueue, every write to the device and the bodies of init and deinit. Never taken
    // twice by one thread: nothing that holds it calls a function that takes it.
    pthread_mutex_t mMutex;
    std::atomic<WakeSignal *> mQueueSignal;
};
