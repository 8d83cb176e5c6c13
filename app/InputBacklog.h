// Events the input loop has taken off the input system's queue but not acted on yet, oldest first:
// those that came while a long press was being timed, and stop events that came while a camera
// connection was being made. Bounded like the input queue; when full, the oldest event that is not
// a stop is dropped first, so a stop is lost only when the backlog holds nothing but stops.
//
// Threads: only MAIN_INPUT_EV uses it (no lock).
#pragma once

struct InputEvent;

#define INPUT_BACKLOG_MAX 16

class InputBacklog {
public:
    InputBacklog();
    ~InputBacklog();
    InputBacklog(const InputBacklog &) = delete;
    InputBacklog &operator=(const InputBacklog &) = delete;

    // Takes ownership of a malloc'ed event (NULL is ignored).
    void push(InputEvent *event);
    // The oldest event (the caller frees it), or NULL.
    InputEvent *pop();
    // Removes and returns the oldest release of keyCode (isReleaseOf), or NULL.
    InputEvent *takeReleaseOf(int keyCode);
    int count() const { return mCount; }
    // Frees every event.
    void clear();

private:
    void removeAt(int index);

    InputEvent *mEvents[INPUT_BACKLOG_MAX];
    int mCount;
};
