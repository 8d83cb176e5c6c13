// The custom-button file custom_button.xml: its value checks, the stored text of hex commands, and the
// reading and saving of one button. The file is parsed with whole-text values, so a value keeps its
// blanks and the white space of the shipped layout is written back as it was; a save only changes the
// texts of elements that are already there.
#pragma once

#include <mxml.h>

#include "store/CustomButton.h"

// Value checks: 0 valid, -1 invalid (logged in the error colour; a null text fails silently).
int checkTotalButton(int count);
int checkType(const char *text);
int checkBaudrate(const char *text);
int checkToggle(const char *text);
int checkPort(const char *text);
int checkTotalCommand(int count);
int checkCommandType(const char *text);
int checkToggleValue(const char *text);
// "hex" with 1..256 bytes, "string" with 1..512.
int checkByte(const char *commandType, int count);
int checkIp(const char *text);

// The text of node's child element name (children only; top is the top of the walk, the node itself
// for a walk that stays among its children), at most size - 1 characters into out. An element without
// text reads as the empty text. 0, or -1 for a null argument, a missing element or non-text content.
int getElementText(mxml_node_t *node, mxml_node_t *top, const char *name, char *out, int size);
// Sets the text of that child; an element without text gets one. 0, or -1 as above.
int setElementText(mxml_node_t *node, mxml_node_t *top, const char *name, const char *text);

// "81,01,ff" into the bytes 81 01 ff, from out[0] on (count 1..256; the text is cut up). Every
// comma-separated token must be one hexadecimal number up to ff. Bytes beyond the tokens keep what they
// held. 0 or -1.
int hexStringToBytes(char *text, unsigned char *out, int count);
// Appends count bytes (1..256) to the text in out as "81,01,ff"; out holds 3 * count characters. 0 or -1.
int bytesToHexString(char *out, const unsigned char *bytes, int count);

// Reads button buttonNumber and the file's totalButton from PATH_CUSTOM_BUTTON_XML: 0; -1 for a null
// out; -2 for any other failure, with out unchanged. A button reads completely or not at all.
int getCustomButton(CustomButton *out, int buttonNumber);
// Checks the record and writes it into button buttonNumber, and its totalButton into the file's: 0, or
// -2 with the file unchanged. A record that would not read back is refused. The write is atomic and
// holds the settings lock.
int modifyCustomButton(CustomButton button, int buttonNumber);
// The same on the file at path.
int getCustomButtonAt(const char *path, CustomButton *out, int buttonNumber);
int modifyCustomButtonAt(const char *path, const CustomButton *button, int buttonNumber);

// The save whitespace callback: adds nothing, the parsed tree already holds the file's layout.
const char *customButtonWhitespaceCb(mxml_node_t *node, int where);
