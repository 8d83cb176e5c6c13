// The custom-button programs' shared parts: the defaults of every command slot and the request types
// by button number.
#pragma once

#include "status/CgiPayloads.h"

// The camera address a preset-recall command names until the controller puts in the address of the
// button's camera.
#ifndef CGI_CUSTOM_DEFAULT_CAMERA_IP
#define CGI_CUSTOM_DEFAULT_CAMERA_IP "192.168.100.88"
#endif
#define CGI_CUSTOM_DEFAULT_IP "192.168.5.170"
#define CGI_CUSTOM_DEFAULT_PORT 80
// The longest hex command the general page sends.
#define CGI_CUSTOM_HEX_SEND_MAX 16

// Writes the address and port defaults into the ten command slots.
void setCustomSlotDefaults(CustomButton *button);

// The request that saves (get false) or reads (get true) button item: the numbered types for buttons
// 1..numbered, the general one above.
int customRequestType(int item, bool get, int numbered);

// Reads the button of the form field "item" (numbered as customRequestType): the record (the caller
// frees it) with the number in *item, or null with the result to print in *result (a number below 1,
// a failed answer, or a button with a negative command count).
CgiCustomButtonInfo *fetchCustomButton(int numbered, int32_t *item, int *result);
