// The texts of the device pages (add network / analog device, the device lists, delete), in English
// and in Chinese (GB2312 bytes, like DisplayTexts.h: DevicePageTexts.cpp is compiled with GB2312 as
// its execution character set). The option texts are the same in both languages.
#pragma once

#include "ui/DisplayTexts.h"

extern const DisplayText TEXT_NETWORK_DEVICE_TITLE;
extern const DisplayText TEXT_ANALOG_DEVICE_TITLE;
extern const DisplayText TEXT_DEVICE_LIST_TITLE;
extern const DisplayText TEXT_DELETE_DEVICE_TITLE;
extern const DisplayText TEXT_CONFIRM_DELETE;
extern const DisplayText TEXT_CANNOT_DELETE_CAMERA;

// Row labels, drawn at column 1; the value follows at column 21 (English) or 20 (Chinese), the IP
// value at 21 in both.
extern const DisplayText LABEL_CAMERA;
extern const DisplayText LABEL_PROTOCOL;
extern const DisplayText LABEL_IP;
extern const DisplayText LABEL_PORT;
extern const DisplayText LABEL_USERNAME;
extern const DisplayText LABEL_PASSWORD;
extern const DisplayText LABEL_ADDRESS;
extern const DisplayText LABEL_BAUDRATE;

// The choice texts of the form pages, by MenuOption (BaudOption for the baud rate); each has a text
// for any other value.
const char *netProtocolOptionText(int option);
const char *analogProtocolOptionText(int option);
const char *baudOptionText(int option);
const char *addressTypeOptionText(int option);
// A stored record's protocols as the device list names them (DeviceProtocol values).
const char *listNetworkProtocolText(int protocol);
const char *listAnalogProtocolText(int protocol);
