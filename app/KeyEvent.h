// The tests the key handlers make on an input event (press, release, joystick, knob ...) and the
// prompt type an event's kind asks for. Every test is false for a null event: some hooks are called
// without one.
#pragma once

struct InputEvent;

bool isKeyPress(const InputEvent *event);
bool isKeyRelease(const InputEvent *event);
bool isJoystickEvent(const InputEvent *event);
bool isJoystickZoomEvent(const InputEvent *event);
bool isZoomEvent(const InputEvent *event);
bool isZoomSpeedEvent(const InputEvent *event);
bool isKnobTurn(const InputEvent *event);
bool isKnobPush(const InputEvent *event);
bool isKnobRelease(const InputEvent *event);

// The PromptType of an event kind (McuCmd): keys, the joystick button and knob pushes are shown
// always, knob turns briefly, the other movement kinds only on a change; 0 for any other kind.
int promptTypeOfKind(int kind);
