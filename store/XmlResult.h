// Result codes of the settings-file functions (0 is success).
#pragma once

enum XmlResult {
    XML_ERR_USER_EXISTS = -2,        // web users: the name to add or to rename to is taken
    XML_ERR_FAIL = -11,              // null path, file not opened, parse failure, missing element or
                                     // text, invalid value, failed save
    XML_ERR_NO_VISCA_RESPONSE = -12, // viscaResponse missing (reader), or it cannot be added (writer)
    XML_ERR_NO_INVERT_TILT = -13,
    XML_ERR_NO_INVERT_PAN = -14,
    XML_ERR_JOYSTICK_X = -15,        // reading or writing joystickX failed
    XML_ERR_JOYSTICK_Y = -16,
    XML_ERR_JOYSTICK_Z = -17,
    XML_ERR_ROCKER_SWITCH = -18,
    XML_ERR_NO_JOYSTICK_BUTTOM = -19,
};
