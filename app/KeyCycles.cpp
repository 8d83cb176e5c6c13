// The control page's cycles and steps; see KeyCycles.h.
#include "app/KeyCycles.h"

#include <cstddef>

#include "input/KeyCode.h"

namespace {

struct CycleRow {
    int position;
    int modeKey;
    int next;
};

// The white balance walks indoor, outdoor, one push, manual, auto; the positions are what the
// connection sets from the camera's reported mode, so the next press sends the mode after it.
const CycleRow kWhiteBalanceCycle[] = {
    {0, KEYCODE_WB_INDOOR, 1}, {1, KEYCODE_WB_OUTDOOR, 2}, {2, KEYCODE_WB_ONE_PUSH, 3},
    {3, KEYCODE_WB_MANUAL, 4}, {4, KEYCODE_WB_AUTO, 0},
};

const CycleRow kExposureCycle[] = {
    {0, KEYCODE_AE_BRIGHT_PRIORITY, 4}, {4, KEYCODE_AE_SHUTTER_PRIORITY, 2}, {2, KEYCODE_AE_IRIS_PRIORITY, 3},
    {3, KEYCODE_AE_MANUAL, 1},          {1, KEYCODE_AE_AUTO, 0},
};

// Camera keys 1 to 7 in channel order.
const int kCameraKeys[] = {KEYCODE_CAM_1, KEYCODE_CAM_2, KEYCODE_CAM_3, KEYCODE_CAM_4,
                           KEYCODE_CAM_5, KEYCODE_CAM_6, KEYCODE_CAM_7};

template <size_t N>
int cycleStep(const CycleRow (&table)[N], int position, int *next)
{
    for (const CycleRow &row : table) {
        if (row.position == position) {
            if (next != nullptr) {
                *next = row.next;
            }
            return row.modeKey;
        }
    }
    return 0;
}

} // namespace

int whiteBalanceCycleStep(int position, int *next)
{
    return cycleStep(kWhiteBalanceCycle, position, next);
}

int exposureCycleStep(int position, int *next)
{
    return cycleStep(kExposureCycle, position, next);
}

int speedItemAfterSelect(int item)
{
    if (item == SPEED_ITEM_ZOOM_SPEED) {
        return SPEED_ITEM_PAN_SPEED;
    }
    if (item == SPEED_ITEM_PAN_SPEED) {
        return SPEED_ITEM_TILT_SPEED;
    }
    return SPEED_ITEM_ZOOM_SPEED;
}

int exposureItemAfterSelect(int item)
{
    switch (item) {
    case EXPOSURE_ITEM_SHUTTER:
        return EXPOSURE_ITEM_GAIN;
    case EXPOSURE_ITEM_GAIN:
        return EXPOSURE_ITEM_IRIS;
    case EXPOSURE_ITEM_IRIS:
        return EXPOSURE_ITEM_SHUTTER;
    default:
        return -1;
    }
}

int colorGainItemAfterSelect(int item)
{
    return item == COLOR_GAIN_ITEM_BLUE ? COLOR_GAIN_ITEM_RED : COLOR_GAIN_ITEM_BLUE;
}

int focusModeAfterPush(int mode)
{
    return mode == FOCUS_MODE_AUTO ? FOCUS_MODE_MANUAL : FOCUS_MODE_AUTO;
}

int stepWithin(int value, int delta, int lo, int hi)
{
    // In 64 bits: a stored value near the int range must not overflow on the step.
    long long next = static_cast<long long>(value) + delta;
    if (next < lo) {
        return lo;
    }
    if (next > hi) {
        return hi;
    }
    return static_cast<int>(next);
}

int cameraKeyChannel(int keyCode)
{
    for (int i = 0; i < static_cast<int>(sizeof(kCameraKeys) / sizeof(kCameraKeys[0])); i++) {
        if (kCameraKeys[i] == keyCode) {
            return i + 1;
        }
    }
    return 1;
}
