// The controller's thin layer over the LCD driver: open and close the device, learn the panel type,
// hand the driver the two font files, and draw or clear text by row and column (from 1). Each panel
// type has its family of draw functions; the dispatchers pick the family by the type the driver
// reported and do nothing for an unknown or unreported type. Draws and clears do nothing while the
// device is closed or for a NULL text; their results need not be looked at.
//
// Threads: the descriptor and the type text are process-wide and unguarded. lcdOpen and lcdClose run
// only while no other thread draws; any thread may draw, each request is complete in itself.
#pragma once

#include <cstdint>

#include "ui/LcdIoctl.h"

// 0; -1 when the device cannot be opened ("open lcd dev fail") or a font is refused ("ioctl error",
// the device closed again). A failed type query does not fail the open.
int lcdOpen(const char *asciiFontPath, const char *gb2312FontPath);
void lcdClose();
// Asks the driver for the panel type; on failure the type is empty ("ioctl error").
void getLcdType();

int lcdDisplayString(int row, int column, const char *text);
int lcdDisplayChinese(int row, int column, const char *text); // GB2312, may hold ASCII too
int lcdDisplayStringColor(int row, int column, const char *text, uint32_t rgb565);
int lcdDisplayChineseColor(int row, int column, const char *text, uint32_t rgb565);
int lcdClear();
// Overwrites one row with spaces from column 1, as wide as the panel's row.
int lcdClearRow(int row);

// The families: each returns 0 after a successful request, else -1 ("ioctl error").
namespace lcd9340 {
int displayString(int row, int column, const char *text);
int displayChinese(int row, int column, const char *text);
int displayStringColor(int row, int column, const char *text, uint32_t rgb565);
int displayChineseColor(int row, int column, const char *text, uint32_t rgb565);
int clear();
} // namespace lcd9340

namespace lcd12864 {
int displayString(int mode, int row, int column, const char *text);
int clear();
} // namespace lcd12864

namespace lcd12232 {
int displayString(int row, int column, const char *text);
int displayChinese(int row, int column, const char *text);
int clear();
} // namespace lcd12232

namespace lcd16032 {
int displayString(int row, int column, const char *text);
int displayChinese(int row, int column, const char *text);
int clear();
} // namespace lcd16032

namespace lcd12832 {
int displayString(int row, int column, const char *text);
int clear();
} // namespace lcd12832
