// The four calibration programs: one value of the keypad microcontroller as JSON.
#pragma once

// Asks for the value of msgType and prints it as the string member name; a value the controller
// could not read (a negative read error, or no decimal text) prints -1.
void runCalibrationValue(int msgType, const char *name);
