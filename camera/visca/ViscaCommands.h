// VISCA builders the camera control uses: pan-tilt, zoom, focus, presets, exposure, white balance,
// the camera's menu, the mode inquiries and the address set. Each returns a result code of
// ViscaClient.h; inquiries write their outputs only when the result is VISCA_SUCCESS.
#pragma once

#include "camera/visca/ViscaClient.h"

#include <cstdint>

#define VISCA_CAMERA_BLOCK_SIZE 13

// Pan-tilt drive: 8x 01 06 01 VV WW dd dd FF, speeds sent as their low bytes.
int VISCA_set_pantilt_up(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_down(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_left(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_right(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_upleft(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_upright(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_downleft(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_downright(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_stop(VISCAClient_t *client, int panSpeed, int tiltSpeed);
int VISCA_set_pantilt_home(VISCAClient_t *client);

int VISCA_set_zoom_tele(VISCAClient_t *client);
int VISCA_set_zoom_wide(VISCAClient_t *client);
int VISCA_set_zoom_stop(VISCAClient_t *client);
int VISCA_set_zoom_tele_speed(VISCAClient_t *client, int speed); // 2p, p = speed AND 7
int VISCA_set_zoom_wide_speed(VISCAClient_t *client, int speed); // 3p

int VISCA_set_focus_far(VISCAClient_t *client);
int VISCA_set_focus_near(VISCAClient_t *client);
int VISCA_set_focus_stop(VISCAClient_t *client);
int VISCA_set_focus_far_speed(VISCAClient_t *client, int speed);
int VISCA_set_focus_near_speed(VISCAClient_t *client, int speed);
int VISCA_set_focus_auto(VISCAClient_t *client, int mode); // 02 auto, 03 manual
int VISCA_set_focus_one_push(VISCAClient_t *client, int dialect);
int VISCA_set_focus_lock(VISCAClient_t *client, int mode); // 02 lock, 03 unlock

int VISCA_memory_set(VISCAClient_t *client, int preset);
int VISCA_memory_recall(VISCAClient_t *client, int preset);
int VISCA_memory_reset(VISCAClient_t *client, int preset);
int VISCA_set_preset_speed(VISCAClient_t *client, int preset, int speed, int dialect);

int VISCA_set_auto_exp_mode(VISCAClient_t *client, int mode); // 00, 03, 0A, 0B, 0D
int VISCA_set_iris_up(VISCAClient_t *client);
int VISCA_set_iris_down(VISCAClient_t *client);
int VISCA_set_shutter_up(VISCAClient_t *client);
int VISCA_set_shutter_down(VISCAClient_t *client);
int VISCA_set_gain_up(VISCAClient_t *client);
int VISCA_set_gain_down(VISCAClient_t *client);
int VISCA_set_bright_up(VISCAClient_t *client);
int VISCA_set_bright_down(VISCAClient_t *client);
int VISCA_set_exp_comp_power(VISCAClient_t *client, int mode); // 02 on, 03 off
int VISCA_set_exp_comp_up(VISCAClient_t *client);
int VISCA_set_exp_comp_down(VISCAClient_t *client);
int VISCA_set_backlight_comp(VISCAClient_t *client, int mode); // 02 on, 03 off

int VISCA_set_whitebal_mode(VISCAClient_t *client, int mode); // 00 auto .. 05 manual
int VISCA_set_whitebal_trigger(VISCAClient_t *client);
int VISCA_set_rgain_up(VISCAClient_t *client);
int VISCA_set_rgain_down(VISCAClient_t *client);
int VISCA_set_rgain_reset(VISCAClient_t *client);
int VISCA_set_bgain_up(VISCAClient_t *client);
int VISCA_set_bgain_down(VISCAClient_t *client);
int VISCA_set_bgain_reset(VISCAClient_t *client);

// The camera's on-screen menu; the bytes of mode, enter and back depend on the camera family.
int VISCA_set_menu_mode(VISCAClient_t *client, int mode, int dialect);
int VISCA_set_menu_enter(VISCAClient_t *client, int dialect);
int VISCA_set_menu_back(VISCAClient_t *client, int dialect);
// Cursor moves: pan-tilt drives at speeds 0E 0E, which a camera with its menu open takes as cursor keys.
int VISCA_set_menu_up(VISCAClient_t *client);
int VISCA_set_menu_down(VISCAClient_t *client);
int VISCA_set_menu_left(VISCAClient_t *client);
int VISCA_set_menu_right(VISCAClient_t *client);

// Mode inquiries: byte 2 of the answer.
int VISCA_get_focus_auto(VISCAClient_t *client, uint8_t *result);
int VISCA_get_auto_exp_mode(VISCAClient_t *client, uint8_t *result);
int VISCA_get_whitebal_mode(VISCAClient_t *client, uint8_t *result);
int VISCA_get_backlight_comp(VISCAClient_t *client, uint8_t *result);
int VISCA_get_menu_mode(VISCAClient_t *client, uint8_t *result);
// The camera-control block: the 13 data bytes of the answer, in order.
int VISCA_get_camera_block(VISCAClient_t *client, uint8_t result[VISCA_CAMERA_BLOCK_SIZE]);

// Address set broadcast 88 30 0p FF (address 1..7); the reply is always read and must name the
// address the next camera of the chain takes (2..8).
int VISCA_set_address(VISCAClient_t *client, int address);
