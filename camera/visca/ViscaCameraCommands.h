// VISCA builders of the camera group and the interface that the camera control does not call: on/off
// codes, fixed codes, resets, direct values, register, text and raw commands. They complete the
// library's command set; what a particular camera family does with them is its own affair.
#pragma once

#include "camera/visca/ViscaClient.h"

#include <cstdint>

typedef struct VISCATextParam {
    int32_t value1;
    int32_t value2;
    int32_t value3;
    int32_t value4;
    char text[20];
} VISCATextParam_t;

// Command bytes without header and terminator; at most VISCA_RAW_MAX of them fit a message.
#define VISCA_RAW_MAX (VISCA_PACKET_SIZE - 2 - VISCA_IP_HEADER_SIZE)
typedef struct VISCARawCommand {
    int32_t length;
    uint8_t bytes[VISCA_PACKET_SIZE];
} VISCARawCommand_t;

// Interface clear 8x 01 00 01 FF; the reply is always read.
int VISCA_clear(VISCAClient_t *client);
// Version inquiry 8x 09 00 02 FF: a 10-byte answer fills vendor, model, romVersion and socketCount.
int VISCA_get_camera_info(VISCAClient_t *client);
// 8x, the record's bytes, FF. A NULL record, a length of 0 or one that does not fit gives 255.
int VISCA_send_raw(VISCAClient_t *client, const VISCARawCommand_t *command);

// On/off codes: 8x 01 04 cc pp FF.
int VISCA_set_power(VISCAClient_t *client, int value);
int VISCA_set_cam_17(VISCAClient_t *client, int value);
int VISCA_set_dzoom(VISCAClient_t *client, int value);
int VISCA_set_cam_26(VISCAClient_t *client, int value);
int VISCA_set_cam_36(VISCAClient_t *client, int value);
int VISCA_set_slow_shutter(VISCAClient_t *client, int value);
int VISCA_set_cam_01(VISCAClient_t *client, int value);
int VISCA_set_cam_31(VISCAClient_t *client, int value);
int VISCA_set_cam_60(VISCAClient_t *client, int value);
int VISCA_set_mirror(VISCAClient_t *client, int value);
int VISCA_set_cam_66(VISCAClient_t *client, int value);
int VISCA_set_picture_effect(VISCAClient_t *client, int value);
int VISCA_set_digital_effect(VISCAClient_t *client, int value);
int VISCA_set_digital_effect_level(VISCAClient_t *client, int value);
int VISCA_set_cam_34(VISCAClient_t *client, int value);
int VISCA_set_cam_15(VISCAClient_t *client, int value);
int VISCA_set_cam_71(VISCAClient_t *client, int value);
int VISCA_set_cam_72(VISCAClient_t *client, int value);
int VISCA_set_cam_74(VISCAClient_t *client, int value);
int VISCA_set_freeze(VISCAClient_t *client, int value, int dialect);

// Fixed codes.
int VISCA_set_focus_infinity(VISCAClient_t *client);
int VISCA_set_cam_58_02(VISCAClient_t *client);
int VISCA_set_cam_58_03(VISCAClient_t *client);
int VISCA_set_focus_mode_04(VISCAClient_t *client);
int VISCA_set_cam_59_02(VISCAClient_t *client);
int VISCA_set_cam_59_03(VISCAClient_t *client);
int VISCA_set_cam_74_00(VISCAClient_t *client);
int VISCA_set_cam_A0_10(VISCAClient_t *client);

// Resets: 8x 01 04 cc 00 FF.
int VISCA_set_shutter_reset(VISCAClient_t *client);
int VISCA_set_iris_reset(VISCAClient_t *client);
int VISCA_set_gain_reset(VISCAClient_t *client);
int VISCA_set_bright_reset(VISCAClient_t *client);
int VISCA_set_exp_comp_reset(VISCAClient_t *client);

int VISCA_set_aperture_up(VISCAClient_t *client);
int VISCA_set_aperture_down(VISCAClient_t *client);
int VISCA_set_aperture_reset(VISCAClient_t *client);

// White-balance modes: 8x 01 04 35 mm FF.
int VISCA_set_whitebal_indoor(VISCAClient_t *client);
int VISCA_set_whitebal_07(VISCAClient_t *client);
int VISCA_set_whitebal_outdoor(VISCAClient_t *client);
int VISCA_set_whitebal_08(VISCAClient_t *client);
int VISCA_set_whitebal_atw(VISCAClient_t *client);
int VISCA_set_whitebal_09(VISCAClient_t *client);
int VISCA_set_whitebal_0A(VISCAClient_t *client);
int VISCA_set_whitebal_06(VISCAClient_t *client);
int VISCA_set_whitebal_0B(VISCAClient_t *client);

// Direct values: 8x 01 04 cc 0p 0q 0r 0s FF.
int VISCA_set_zoom_value(VISCAClient_t *client, int value);
int VISCA_set_focus_value(VISCAClient_t *client, int value);
int VISCA_set_focus_near_limit(VISCAClient_t *client, int value);
int VISCA_set_rgain_value(VISCAClient_t *client, int value);
int VISCA_set_bgain_value(VISCAClient_t *client, int value);
int VISCA_set_shutter_value(VISCAClient_t *client, int value);
int VISCA_set_iris_value(VISCAClient_t *client, int value);
int VISCA_set_gain_value(VISCAClient_t *client, int value);
int VISCA_set_bright_value(VISCAClient_t *client, int value);
int VISCA_set_aperture_value(VISCAClient_t *client, int value);
int VISCA_set_exp_comp_value(VISCAClient_t *client, int value);
int VISCA_set_cam_22_value(VISCAClient_t *client, int value); // first byte v >> 12 unmasked
int VISCA_set_zoom_and_focus_value(VISCAClient_t *client, int zoom, int focus);

int VISCA_set_register(VISCAClient_t *client, int reg, int value);
int VISCA_set_cam_29_position(VISCAClient_t *client, int x, int y);
// 8x 01 04 70, each value as v / 10 and v % 10, FF.
int VISCA_set_cam_70_digits(VISCAClient_t *client, int a, int b, int c, int d, int e);
int VISCA_set_cam_73_params(VISCAClient_t *client, const VISCATextParam_t *param);
// Two messages of ten characters; the result is the sum of both results.
int VISCA_set_cam_73_text(VISCAClient_t *client, const VISCATextParam_t *param);
