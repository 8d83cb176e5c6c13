// VISCA inquiries that the camera control does not call. Each sends 8x 09 gg cc FF, always waits for
// the answer, refuses an answer shorter than its layout, and writes its outputs only on success.
#pragma once

#include "camera/visca/ViscaClient.h"

#include <cstdint>

// Byte 2 of the answer.
int VISCA_get_power(VISCAClient_t *client, uint8_t *value);
int VISCA_get_dzoom(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_58(VISCAClient_t *client, uint8_t *value);
int VISCA_get_slow_shutter(VISCAClient_t *client, uint8_t *value);
int VISCA_get_exp_comp_power(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_01(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_31(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_60(VISCAClient_t *client, uint8_t *value);
int VISCA_get_mirror(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_66(VISCAClient_t *client, uint8_t *value);
int VISCA_get_freeze(VISCAClient_t *client, uint8_t *value);
int VISCA_get_picture_effect(VISCAClient_t *client, uint8_t *value);
int VISCA_get_digital_effect(VISCAClient_t *client, uint8_t *value);
int VISCA_get_memory(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_15(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_17(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_26(VISCAClient_t *client, uint8_t *value);
int VISCA_get_pantilt_23(VISCAClient_t *client, uint8_t *value);
int VISCA_get_07_22(VISCAClient_t *client, uint8_t *value);
int VISCA_get_07_15(VISCAClient_t *client, uint8_t *value);
int VISCA_get_07_10(VISCAClient_t *client, uint8_t *value);
int VISCA_get_cam_0C(VISCAClient_t *client, uint16_t *value);

// Four nibble bytes from byte 2, most significant first.
int VISCA_get_zoom_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_focus_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_focus_near_limit(VISCAClient_t *client, uint16_t *value);
int VISCA_get_rgain_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_bgain_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_bright_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_exp_comp_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_aperture_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_digital_effect_level(VISCAClient_t *client, uint16_t *value);
int VISCA_get_cam_22_value(VISCAClient_t *client, uint16_t *value);

// Byte 4 x 16 + byte 5.
int VISCA_get_shutter_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_iris_value(VISCAClient_t *client, uint16_t *value);
int VISCA_get_gain_value(VISCAClient_t *client, uint16_t *value);

// Bytes 2 and 3, big-endian.
int VISCA_get_pantilt_status(VISCAClient_t *client, uint16_t *value);
int VISCA_get_07_23(VISCAClient_t *client, uint16_t *value);
int VISCA_get_07_24(VISCAClient_t *client, uint16_t *value);

int VISCA_get_pantilt_maxspeed(VISCAClient_t *client, uint8_t *panSpeed, uint8_t *tiltSpeed);

// Byte 3 AND 0x0F.
int VISCA_get_07_0B(VISCAClient_t *client, uint8_t *value);
int VISCA_get_07_0C(VISCAClient_t *client, uint8_t *value);
int VISCA_get_07_0D(VISCAClient_t *client, uint8_t *value);
int VISCA_get_07_0F(VISCAClient_t *client, uint8_t *value);
int VISCA_get_07_11(VISCAClient_t *client, uint8_t *value);

// Byte 2, byte 3 and byte 4 AND 0x0F.
int VISCA_get_07_20(VISCAClient_t *client, uint8_t *a, uint8_t *b, uint8_t *c);
int VISCA_get_07_21(VISCAClient_t *client, uint8_t *a, uint8_t *b, uint8_t *c);

// 8x 09 04 24 rr FF: byte 2 shifted left by 4, plus byte 3.
int VISCA_get_register(VISCAClient_t *client, int reg, uint8_t *value);
// Pan from the nibbles of bytes 3..6 (negative when byte 2 is nonzero), tilt from bytes 7..10
// (negative when its top bit is set).
int VISCA_get_pantilt_position(VISCAClient_t *client, int *pan, int *tilt);
