// Events held back by the input loop; see InputBacklog.h.
#include "app/InputBacklog.h"

#include <cstdlib>

#include "app/InputRules.h"
#include "input/InputEvent.h"

InputBacklog::InputBacklog() : mEvents(), mCount(0) {}

InputBacklog::~InputBacklog()
{
    clear();
}

void InputBacklog::removeAt(int index)
{
    // Closes the gap and keeps the order. The pointer at index is overwritten, so the caller must
    // have freed or saved that event first.
    for (int i = index; i + 1 < mCount; i++) {
        mEvents[i] = mEvents[i + 1];
    }
    mCount--;
    mEvents[mCount] = nullptr;
}

void InputBacklog::push(InputEvent *event)
{
    if (event == nullptr) {
        return;
    }
    if (mCount == INPUT_BACKLOG_MAX) {
        // Stays 0, the oldest event, when all 16 are stops. With stops in slots 0 and 1 and a key
        // press in slot 2, slot 2 is freed, the later events move down one and the new event goes
        // into slot 15.
        int drop = 0;
        for (int i = 0; i < mCount; i++) {
            if (!isStopEvent(mEvents[i])) {
                drop = i;
                break;
            }
        }
        free(mEvents[drop]);
        removeAt(drop);
    }
    mEvents[mCount++] = event;
}

InputEvent *InputBacklog::pop()
{
    if (mCount == 0) {
        return nullptr;
    }
    InputEvent *first = mEvents[0];
    removeAt(0);
    return first;
}

InputEvent *InputBacklog::takeReleaseOf(int keyCode)
{
    for (int i = 0; i < mCount; i++) {
        if (isReleaseOf(mEvents[i], keyCode)) {
            InputEvent *found = mEvents[i];
            removeAt(i);
            return found;
        }
    }
    return nullptr;
}

void InputBacklog::clear()
{
    while (mCount > 0) {
        // pop lowers mCount, which ends the loop.
        free(pop());
    }
}
