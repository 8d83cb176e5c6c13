// The rules of the controller's input loop as pure functions of an event: which events end a
// camera motion (these reach the camera whatever the age, busy and connecting rules and the matrix
// filters on the control page say), when an event is stale, which codes take the long-press path,
// and the matrix-mode filter. Times are on the monotonic clock, like the events' stamps.
#pragma once

#include <sys/time.h>

struct InputEvent;

#define INPUT_POLL_MS 15
#define INPUT_EVENT_MAX_AGE_MS 600
#define LONG_PRESS_MS 2000

// Joystick back in the centre, a zoom stop or focus stop of any kind, and the key releases that end
// a zoom or focus move (tele, wide, far, near).
bool isStopEvent(const InputEvent *event);
// Queued more than INPUT_EVENT_MAX_AGE_MS before now.
bool isEventStale(const InputEvent *event, const struct timeval *now);
// The codes of the long-press path: the number keys, the joystick button and back.
bool isLongPressCode(int keyCode);
// A press that starts the long-press path: a key press or a joystick-button press.
bool isLongPressStart(const InputEvent *event);
// The release that ends the press of keyCode (a key or joystick-button release of that code).
bool isReleaseOf(const InputEvent *event, int keyCode);
// Whether the matrix mode lets the event through on the page (MatrixMode, MenuPage). NULL: no.
bool matrixFilterPasses(int mode, int page, const InputEvent *event);
// Milliseconds from then to now (negative when now is earlier).
long long elapsedMs(const struct timeval *then, const struct timeval *now);
