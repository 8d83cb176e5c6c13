// Input events; see InputEvent.h.
#include "input/InputEvent.h"

#include <cstring>

void clearInputEvent(InputEvent *event)
{
    memset(event, 0, sizeof(*event));
    event->keyState = KEY_STATE_NONE;
}
