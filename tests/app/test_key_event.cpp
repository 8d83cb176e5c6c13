// The event tests of the key handlers and the prompt type of each event kind.
#include "app/KeyEvent.h"

#include <gtest/gtest.h>

#include "input/InputEvent.h"
#include "input/McuFrame.h"
#include "ui/DisplayCodes.h"

namespace {

TEST(KeyEvent, PromptTypeOfEachKind)
{
    // Each pair is an event kind and its expected prompt type. The 0 rows cover kinds that have no
    // prompt, and -1 shows that a value outside the command set is answered the same way.
    const int cases[][2] = {
        {MCU_CMD_KEY, PROMPT_SHOW_ALWAYS},
        {MCU_CMD_JOYSTICK_BUTTON, PROMPT_SHOW_ALWAYS},
        {MCU_CMD_KNOB_PRESS, PROMPT_SHOW_ALWAYS},
        {MCU_CMD_KNOB_ROTATE, PROMPT_SHOW_TRANSIENT},
        {MCU_CMD_JOYSTICK, PROMPT_SHOW_ON_CHANGE},
        {MCU_CMD_JOYSTICK_ZOOM, PROMPT_SHOW_ON_CHANGE},
        {MCU_CMD_ZOOM, PROMPT_SHOW_ON_CHANGE},
        {MCU_CMD_FOCUS, PROMPT_SHOW_ON_CHANGE},
        {MCU_CMD_ZOOM_SPEED, PROMPT_SHOW_ON_CHANGE},
        {MCU_CMD_HARDWARE_TYPE, 0},
        {MCU_CMD_FEATURES, 0},
        {MCU_CMD_HELLO_REQUEST, 0},
        {-1, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(promptTypeOfKind(c[0]), c[1]) << c[0];
    }
}

TEST(KeyEvent, PressReleaseAndKinds)
{
    // One event is changed step by step, so each check depends on the fields left by the lines
    // before it.
    InputEvent e;
    clearInputEvent(&e);
    e.kind = MCU_CMD_KEY;
    e.keyState = KEY_STATE_PRESSED;
    EXPECT_TRUE(isKeyPress(&e));
    EXPECT_FALSE(isKeyRelease(&e));
    e.keyState = KEY_STATE_RELEASED;
    EXPECT_TRUE(isKeyRelease(&e));
    e.keyState = KEY_STATE_NONE;
    EXPECT_FALSE(isKeyPress(&e));
    EXPECT_FALSE(isKeyRelease(&e));
    e.kind = MCU_CMD_KNOB_PRESS;
    e.keyState = KEY_STATE_PRESSED;
    EXPECT_TRUE(isKnobPush(&e));
    EXPECT_FALSE(isKeyPress(&e)) << "a knob push is no key press";
    e.keyState = KEY_STATE_RELEASED;
    EXPECT_TRUE(isKnobRelease(&e));
    // The state is still RELEASED from the knob push above. The turn is therefore recognised
    // whatever the state, and isKnobRelease must look at the kind as well as the state to answer
    // false.
    e.kind = MCU_CMD_KNOB_ROTATE;
    EXPECT_TRUE(isKnobTurn(&e));
    EXPECT_FALSE(isKnobRelease(&e));
    // A null event has to be answered with false, not dereferenced.
    EXPECT_FALSE(isKeyPress(nullptr));
    EXPECT_FALSE(isKnobTurn(nullptr));
    EXPECT_FALSE(isJoystickEvent(nullptr));
}

} // namespace
