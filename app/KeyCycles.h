// The steppers of the control page: the white-balance and exposure mode cycles, the knob selectors,
// the speed and grade steps, and the camera keys. Pure rules over the values that
// SysStatus keeps, so every sequence is tested without the controller.
#pragma once

// speedItem values.
#define SPEED_ITEM_PAN_TILT_GRADE 3
#define SPEED_ITEM_ZOOM_SPEED 4
#define SPEED_ITEM_PAN_SPEED 5
#define SPEED_ITEM_TILT_SPEED 6
#define SPEED_ITEM_PRESET_GRADE 7
// exposureItem values.
#define EXPOSURE_ITEM_SHUTTER 8
#define EXPOSURE_ITEM_IRIS 9
#define EXPOSURE_ITEM_GAIN 12
// colorGainItem values.
#define COLOR_GAIN_ITEM_RED 1
#define COLOR_GAIN_ITEM_BLUE 2
// focusMode values.
#define FOCUS_MODE_AUTO 10
#define FOCUS_MODE_MANUAL 11

// One press of the white-balance cycle at position: the single key whose mode it sends
// (KEYCODE_WB_INDOOR, _OUTDOOR, _ONE_PUSH, _MANUAL, _AUTO) and the position stored after it in *next.
// 0 (nothing sent, *next untouched) for a position outside 0..4.
int whiteBalanceCycleStep(int position, int *next);
// The same for the exposure cycle (KEYCODE_AE_BRIGHT_PRIORITY, _SHUTTER_PRIORITY, _IRIS_PRIORITY,
// _MANUAL, _AUTO).
int exposureCycleStep(int position, int *next);
// The position of the white-balance cycle right after it sent one push: the only one at which the
// one-push trigger acts.
#define WB_CYCLE_ONE_PUSH 3

// Knob pushes: the selector's next value. exposureItemAfterSelect gives -1 (nothing) for a value
// outside its cycle.
int speedItemAfterSelect(int item);
int exposureItemAfterSelect(int item);
int colorGainItemAfterSelect(int item);
int focusModeAfterPush(int mode);

// A speed or grade step: value + delta brought into lo..hi.
int stepWithin(int value, int delta, int lo, int hi);

// The channel of a camera key (KEYCODE_CAM_1..KEYCODE_CAM_7 give 1..7); 1 for any other code.
int cameraKeyChannel(int keyCode);
