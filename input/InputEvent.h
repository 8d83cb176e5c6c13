// One keypad, joystick or knob input as the controller's threads pass it on: made by the input system
// from one microcontroller frame, queued, then popped and freed by its consumer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/time.h>

#include "common/ListQueue.h"
#include "input/KeyCode.h"

#define KEY_STATE_RELEASED 0
#define KEY_STATE_PRESSED 1
// Kinds other than keys, the joystick button and knob pushes have no press or release.
#define KEY_STATE_NONE 2

struct InputEvent {
    // The queue link: a ListQueue node starts with it.
    ListQueueNode *next;
    // The frame's third parameter: joystick deflection (high nibble pan, low nibble tilt) or zoom speed.
    int32_t value;
    // The McuCmd of the frame that made the event.
    int32_t kind;
    // A KeyCode; 0 when the frame names no key.
    int32_t keyCode;
    // KEY_STATE_PRESSED, KEY_STATE_RELEASED or KEY_STATE_NONE.
    int32_t keyState;
    // When the event was queued, on the monotonic clock (getMonotonicTime): its age must not jump
    // when the wall clock is set from a camera.
    struct timeval timestamp;
};
// Never leaves the process, so each build has its own size: the board's 28 bytes (4-byte link, 32-bit
// time_t), 40 on a 64-bit host.
#if UINTPTR_MAX == UINT32_MAX
static_assert(sizeof(InputEvent) == 28, "the board's InputEvent is 28 bytes");
static_assert(offsetof(InputEvent, value) == 4, "InputEvent layout");
static_assert(offsetof(InputEvent, kind) == 8, "InputEvent layout");
static_assert(offsetof(InputEvent, keyCode) == 12, "InputEvent layout");
static_assert(offsetof(InputEvent, keyState) == 16, "InputEvent layout");
static_assert(offsetof(InputEvent, timestamp) == 20, "InputEvent layout");
#else
static_assert(sizeof(InputEvent) == 40, "a 64-bit host's InputEvent is 40 bytes");
static_assert(offsetof(InputEvent, value) == 8, "InputEvent layout");
static_assert(offsetof(InputEvent, timestamp) == 24, "InputEvent layout");
#endif

// A zeroed event with keyState KEY_STATE_NONE, the start of every event a frame fills in.
void clearInputEvent(InputEvent *event);
