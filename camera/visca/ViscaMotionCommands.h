// VISCA builders of the pan-tilt, menu, 07 and vendor groups that the camera control does not call.
// Dialect builders send the bytes of the camera family named by the dialect argument.
#pragma once

#include "camera/visca/ViscaClient.h"

// Positions and limits: pan then tilt as four nibble bytes each.
int VISCA_set_pantilt_absolute_position(VISCAClient_t *client, int panSpeed, int tiltSpeed, int pan, int tilt);
// Takes the same arguments as the absolute move, but pan and tilt are signed offsets. Speeds are
// cut to one byte without a range check in both.
int VISCA_set_pantilt_relative_position(VISCAClient_t *client, int panSpeed, int tiltSpeed, int pan, int tilt);
int VISCA_set_pantilt_reset(VISCAClient_t *client);
// Each corner is set and cleared on its own, so limiting the whole range takes one call for each
// of the two corners.
int VISCA_set_pantilt_limit_upright(VISCAClient_t *client, int pan, int tilt);
int VISCA_set_pantilt_limit_downleft(VISCAClient_t *client, int pan, int tilt);
// Clearing needs no position; the message carries fixed filler where a set message has pan and
// tilt.
int VISCA_clear_pantilt_limit_downleft(VISCAClient_t *client);
int VISCA_clear_pantilt_limit_upright(VISCAClient_t *client);
// The four slow moves run at speed 1 on both axes and name a direction only; the message holds no
// distance.
int VISCA_set_pantilt_up_slow(VISCAClient_t *client);
int VISCA_set_pantilt_down_slow(VISCAClient_t *client);
int VISCA_set_pantilt_left_slow(VISCAClient_t *client);
int VISCA_set_pantilt_right_slow(VISCAClient_t *client);
// These names spell the message bytes that follow 01 06, so 08_02 sends 01 06 08 02.
int VISCA_set_pantilt_08_02(VISCAClient_t *client);
int VISCA_set_pantilt_08_03(VISCAClient_t *client);
int VISCA_set_pantilt_08_10(VISCAClient_t *client);
int VISCA_set_pantilt_20_07_20(VISCAClient_t *client);
int VISCA_set_pantilt_20_07_21(VISCAClient_t *client);

int VISCA_set_menu_on(VISCAClient_t *client);
int VISCA_set_menu_off(VISCAClient_t *client);
// Takes no dialect and sends 06 06 10 to every camera; use VISCA_set_menu_toggle where dialect 2
// must be served.
int VISCA_set_menu_onoff(VISCAClient_t *client);
int VISCA_set_menu_toggle(VISCAClient_t *client, int dialect);

// Group 07: 8x 01 07 cc pp FF.
int VISCA_set_07_01(VISCAClient_t *client, int value);
// In this group pp is the low byte of value, unchecked: 0x102 is sent as 02.
int VISCA_set_07_02(VISCAClient_t *client, int value);
int VISCA_set_07_03(VISCAClient_t *client, int value);
int VISCA_set_07_04(VISCAClient_t *client, int value);
int VISCA_set_07_05(VISCAClient_t *client, int value);
int VISCA_set_07_07(VISCAClient_t *client, int value);
int VISCA_set_07_08(VISCAClient_t *client, int value);
int VISCA_set_07_15(VISCAClient_t *client, int value);
int VISCA_set_07_10(VISCAClient_t *client, int value);
int VISCA_set_07_27(VISCAClient_t *client, int value);
int VISCA_set_07_28(VISCAClient_t *client, int value);
// Toggles: 8x 01 07 cc 10 FF.
int VISCA_toggle_07_01(VISCAClient_t *client);
int VISCA_toggle_07_02(VISCAClient_t *client);
int VISCA_toggle_07_03(VISCAClient_t *client);
int VISCA_toggle_07_04(VISCAClient_t *client);
int VISCA_toggle_07_05(VISCAClient_t *client);
// Code 06 has no setter in this group, and neither has 0A below.
int VISCA_toggle_07_06(VISCAClient_t *client);
int VISCA_toggle_07_07(VISCAClient_t *client);
int VISCA_toggle_07_08(VISCAClient_t *client);
int VISCA_toggle_07_0A(VISCAClient_t *client);
int VISCA_toggle_07_27(VISCAClient_t *client);
int VISCA_toggle_07_28(VISCAClient_t *client);
// 8x 01 07 cc 00 pp FF.
int VISCA_set_07_0B(VISCAClient_t *client, int value);
// Here too only the low byte of value is sent; the 00 before it never changes.
int VISCA_set_07_0C(VISCAClient_t *client, int value);
int VISCA_set_07_0D(VISCAClient_t *client, int value);
int VISCA_set_07_0F(VISCAClient_t *client, int value);
int VISCA_set_07_26(VISCAClient_t *client, int value);
// The exception among the 07 setters: it has no value, and the message ends right after the code.
int VISCA_set_07_09(VISCAClient_t *client);

int VISCA_set_vendor_7E_02(VISCAClient_t *client);
// Meant for dialect 8. Any other dialect is sent the short message 8x 01 FF, so something still
// goes out on the link.
int VISCA_set_vendor_1B_02(VISCAClient_t *client, int dialect);
int VISCA_set_vendor_1B_03(VISCAClient_t *client, int dialect);
// The four 0A builders apply to dialect 11 and fall back to the same short message elsewhere. The
// digits in the name are the last two body bytes, so 0200 ends in 02 00.
int VISCA_set_vendor_0A_0200(VISCAClient_t *client, int dialect);
int VISCA_set_vendor_0A_0300(VISCAClient_t *client, int dialect);
int VISCA_set_vendor_0A_0002(VISCAClient_t *client, int dialect);
int VISCA_set_vendor_0A_0003(VISCAClient_t *client, int dialect);
// Dialect 11 gets a seven-byte body and every other value a four-byte one, so an unknown dialect
// is treated like the common case.
int VISCA_set_ext_02(VISCAClient_t *client, int dialect);
int VISCA_set_ext_03(VISCAClient_t *client, int dialect);
// Outside dialect 14: the empty message 8x FF.
int VISCA_set_ext_0204_01(VISCAClient_t *client, int dialect);
// Outside dialect 14 nothing is sent and the result is VISCA_SUCCESS.
int VISCA_set_ext_0204_02(VISCAClient_t *client, int dialect);
// The rule for VISCA_set_ext_0204_02 holds from here to the end: success does not prove that the
// camera was sent anything.
int VISCA_set_ext_0202(VISCAClient_t *client, int dialect);
int VISCA_set_ext_0203(VISCAClient_t *client, int dialect);
int VISCA_set_ext_0201(VISCAClient_t *client, int dialect);
