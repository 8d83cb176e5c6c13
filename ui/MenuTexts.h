// The texts of the settings menu and its pages, in English and in Chinese (GB2312 bytes, like
// DisplayTexts.h: MenuTexts.cpp is compiled with GB2312 as its execution character set).
#pragma once

#include "ui/DisplayTexts.h"

#define SETTINGS_FIRST_ROW 3
#define SETTINGS_LAST_ROW 14

extern const DisplayText TEXT_SETTINGS_TITLE;
// The twelve items of rows 3..14 (index row - 3).
extern const DisplayText SETTINGS_ITEMS[12];
// The value text of a settings option (MenuOption); NULL for an option no row shows.
const DisplayText *settingsValueText(int option);

extern const DisplayText TEXT_CONFIRM_DHCP;
extern const DisplayText TEXT_CONFIRM_RESTORE;

extern const DisplayText TEXT_SYSTEM_INFO_TITLE;
// The six lines of the system info page, rows 5, 7, .. 15: a "%s" format (the software version has
// two, the version and its letter).
extern const DisplayText SYSTEM_INFO_FORMATS[6];

extern const DisplayText TEXT_STATIC_TITLE;
extern const DisplayText TEXT_STATIC_IP_LABEL;
extern const DisplayText TEXT_STATIC_MASK_LABEL;
extern const DisplayText TEXT_STATIC_GATEWAY_LABEL;
extern const char *const IPV4_TEMPLATE;
