// Mode cycles, knob selectors, speed steps, and camera keys as sequences.
#include "app/KeyCycles.h"

#include <gtest/gtest.h>
#include <vector>

#include "input/KeyCode.h"

namespace {

// The two arrays run in parallel: the press made at position 0 must send INDOOR and report 1, the
// next one starts from that 1, and so on. The sixth entry repeats the first, so the wrap from 4
// through 0 back to 1 is checked as well.
TEST(KeyCycles, WhiteBalanceCycleFromStart)
{
    // Five presses from the start value walk every mode once and come back.
    const int sent[] = {KEYCODE_WB_INDOOR, KEYCODE_WB_OUTDOOR, KEYCODE_WB_ONE_PUSH, KEYCODE_WB_MANUAL, KEYCODE_WB_AUTO,
                        KEYCODE_WB_INDOOR};
    const int after[] = {1, 2, WB_CYCLE_ONE_PUSH, 4, 0, 1};
    int position = 0;
    for (size_t i = 0; i < sizeof(sent) / sizeof(sent[0]); i++) {
        SCOPED_TRACE(i);
        // No row of after holds -7, so a step that returns the right key but leaves next unwritten
        // fails here instead of passing on a leftover value.
        int next = -7;
        EXPECT_EQ(whiteBalanceCycleStep(position, &next), sent[i]);
        EXPECT_EQ(next, after[i]);
        position = next;
    }
}

TEST(KeyCycles, ExposureCycleFromStart)
{
    const int sent[] = {KEYCODE_AE_BRIGHT_PRIORITY, KEYCODE_AE_SHUTTER_PRIORITY, KEYCODE_AE_IRIS_PRIORITY,
                        KEYCODE_AE_MANUAL, KEYCODE_AE_AUTO, KEYCODE_AE_BRIGHT_PRIORITY};
    // The exposure positions do not rise in order: the walk is 0, 4, 2, 3, 1, 0. A step that
    // merely added one and wrapped would pass the white balance test and fail this one.
    const int after[] = {4, 2, 3, 1, 0, 4};
    int position = 0;
    for (size_t i = 0; i < sizeof(sent) / sizeof(sent[0]); i++) {
        SCOPED_TRACE(i);
        int next = -7;
        EXPECT_EQ(exposureCycleStep(position, &next), sent[i]);
        EXPECT_EQ(next, after[i]);
        position = next;
    }
}

TEST(KeyCycles, CameraReportedModesContinueTheCycle)
{
    // After a connection the position is the camera's mode; the press sends the mode after it.
    int next = 0;
    EXPECT_EQ(whiteBalanceCycleStep(3, &next), KEYCODE_WB_MANUAL); // camera in one push
    EXPECT_EQ(exposureCycleStep(2, &next), KEYCODE_AE_IRIS_PRIORITY); // camera in shutter priority
}

TEST(KeyCycles, OutsideTheCyclesNothingIsSent)
{
    // Valid positions are 0 to 4, so -1 and 5 are the nearest values outside. Besides returning 0,
    // a refused step must leave next alone, which is why 42 has to survive both calls.
    for (int position : {-1, 5, 9, 100}) {
        int next = 42;
        EXPECT_EQ(whiteBalanceCycleStep(position, &next), 0) << position;
        EXPECT_EQ(exposureCycleStep(position, &next), 0) << position;
        EXPECT_EQ(next, 42);
    }
}

TEST(KeyCycles, KnobSelectors)
{
    // Speed select runs 4, 5, 6 only; anything else (3 and 7 among them) comes back to 4.
    std::vector<int> seen;
    int item = SPEED_ITEM_ZOOM_SPEED;
    for (int i = 0; i < 4; i++) {
        item = speedItemAfterSelect(item);
        seen.push_back(item);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 6, 4, 5}));
    EXPECT_EQ(speedItemAfterSelect(SPEED_ITEM_PAN_TILT_GRADE), SPEED_ITEM_ZOOM_SPEED);
    EXPECT_EQ(speedItemAfterSelect(SPEED_ITEM_PRESET_GRADE), SPEED_ITEM_ZOOM_SPEED);

    // Exposure select from the start value 9: shutter, gain, iris, shutter.
    seen.clear();
    item = EXPOSURE_ITEM_IRIS;
    for (int i = 0; i < 4; i++) {
        item = exposureItemAfterSelect(item);
        seen.push_back(item);
    }
    EXPECT_EQ(seen, (std::vector<int>{8, 12, 9, 8}));
    // This selector reports an unknown item with -1, unlike the speed selector, which falls back
    // to its first item. Callers cannot treat the two results alike.
    EXPECT_EQ(exposureItemAfterSelect(10), -1);

    EXPECT_EQ(colorGainItemAfterSelect(COLOR_GAIN_ITEM_RED), COLOR_GAIN_ITEM_BLUE);
    EXPECT_EQ(colorGainItemAfterSelect(COLOR_GAIN_ITEM_BLUE), COLOR_GAIN_ITEM_RED);
    EXPECT_EQ(colorGainItemAfterSelect(0), COLOR_GAIN_ITEM_BLUE);

    EXPECT_EQ(focusModeAfterPush(FOCUS_MODE_MANUAL), FOCUS_MODE_AUTO); // start value 11
    EXPECT_EQ(focusModeAfterPush(FOCUS_MODE_AUTO), FOCUS_MODE_MANUAL);
    EXPECT_EQ(focusModeAfterPush(0), FOCUS_MODE_AUTO);
}

TEST(KeyCycles, StepsStopAtTheirBounds)
{
    struct Step {
        int value, delta, lo, hi, expected;
    };
    // A row reads value, delta, lo, hi, expected. A start outside the range is pulled in: 30 - 1 =
    // 29 becomes 24. The last two rows sit at the limits of int, where a plain value + delta would
    // overflow before it could be clamped.
    const Step steps[] = {
        {23, 1, 1, 24, 24}, {24, 1, 1, 24, 24}, {1, -1, 1, 24, 1}, {2, -1, 1, 24, 1}, {7, 1, 1, 7, 7},
        {0, 1, 1, 20, 1},   {30, -1, 1, 24, 24}, {0, -1, 1, 7, 1},  {2147483647, 1, 1, 24, 24},
        {-2147483647 - 1, -1, 1, 24, 1},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(stepWithin(s.value, s.delta, s.lo, s.hi), s.expected) << s.value << " " << s.delta;
    }
}

TEST(KeyCycles, CameraKeys)
{
    // This needs the seven camera codes to be consecutive: KEYCODE_CAM_1 + 6 must give channel 7.
    // Any other code tested gives 1, so the result alone does not tell an unrelated key from
    // camera 1.
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(cameraKeyChannel(KEYCODE_CAM_1 + i), i + 1);
    }
    EXPECT_EQ(cameraKeyChannel(KEYCODE_CAM_ID), 1);
    EXPECT_EQ(cameraKeyChannel(KEYCODE_ENTER), 1);
    EXPECT_EQ(cameraKeyChannel(0), 1);
}

} // namespace
