// LCD driver layer; see LcdDriver.h.
#include "ui/LcdDriver.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/Log.h"

namespace {

// Draws and clears text on one of five LCD panel types through ioctl requests on a single open
// descriptor. lcdOpen opens the device, asks for the panel type and hands over two font files;
// later calls look that type up in a table of functions and go through the matching one. Those
// functions put row and column in the order their panel wants and end in textRequest or
// clearRequest, which refuse to work without a descriptor. The descriptor and the type text are
// shared by all of this, so lcdOpen has to come before the first draw.
int gLcdFd = -1;
char gLcdType[LCD_TYPE_TEXT_SIZE];

// One text request of a family function (func names it in the log line); first and second are the
// record's two position words, in the family's order.
int textRequest(const char *func, unsigned long request, int mode, int first, int second, const char *text,
                uint32_t fg, uint32_t bg)
{
    if (gLcdFd < 0 || text == nullptr) {
        return -1;
    }
    // Zeroed first, so the record's filler words reach the driver as 0 and not as stack leftovers.
    LcdTextArg arg;
    memset(&arg, 0, sizeof(arg));
    arg.mode = mode;
    arg.text = text;
    arg.first = first;
    arg.second = second;
    arg.foreground = fg;
    arg.background = bg;
    if (lcdIoctl(gLcdFd, request, &arg) != 0) {
        // func is passed on so that the log names the draw function that asked. It is the bare
        // name: displayString looks the same for all families.
        logPrint(LOG_LEVEL_ERR, PTZ_LOG_FILE, func, __LINE__, "ioctl error");
        return -1;
    }
    return 0;
}

// Shared by the clear functions, which differ only in the request code; none of them passes an
// argument.
int clearRequest(unsigned long request)
{
    if (gLcdFd < 0) {
        return -1;
    }
    if (lcdIoctl(gLcdFd, request, nullptr) != 0) {
        logPrint(LOG_LEVEL_ERR, PTZ_LOG_FILE, "clear", __LINE__, "ioctl error");
        return -1;
    }
    return 0;
}

// Row texts of lcdClearRow, as wide as each panel's row.
const char SPACES_40[] = "                                        ";
// Points into the tail of the 40 spaces, so no buffer is needed: width 16 starts at offset 41 - 1
// - 16 = 24 and leaves 16 spaces and the terminator. width must lie in 0..40, or the pointer
// leaves the array.
const char *spaces(int width) { return SPACES_40 + (sizeof(SPACES_40) - 1 - width); }

} // namespace

// The colour panel takes the column first, then the row, and colours on black.
namespace lcd9340 {
// Callers pass the row first as everywhere else; the swap happens in this call. Row 3, column 7
// becomes first = 7, second = 3.
int displayString(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_DRAW_STRING, 0, column, row, text, LCD_COLOR_WHITE, LCD_COLOR_BLACK);
}
// This panel uses one request code for ASCII and Chinese, unlike the 12232 and 16032 families,
// which have a separate code for Chinese.
int displayChinese(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_DRAW_STRING, 0, column, row, text, LCD_COLOR_WHITE, LCD_COLOR_BLACK);
}
int displayStringColor(int row, int column, const char *text, uint32_t rgb565)
{
    return textRequest(__func__, LCD_IOC_DRAW_STRING, 0, column, row, text, rgb565, LCD_COLOR_BLACK);
}
int displayChineseColor(int row, int column, const char *text, uint32_t rgb565)
{
    return textRequest(__func__, LCD_IOC_DRAW_STRING, 0, column, row, text, rgb565, LCD_COLOR_BLACK);
}
int clear() { return clearRequest(LCD_IOC_CLEAR); }
} // namespace lcd9340

// The monochrome panels take the row first, then the column, and no colours.
namespace lcd12864 {
int displayString(int mode, int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_DRAW_STRING, mode, row, column, text, 0, 0);
}
int clear() { return clearRequest(LCD_IOC_CLEAR); }
} // namespace lcd12864

namespace lcd12232 {
int displayString(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_SHOW_STRING, 0, row, column, text, 0, 0);
}
int displayChinese(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_SHOW_CHINESE, 0, row, column, text, 0, 0);
}
int clear() { return clearRequest(LCD_IOC_CLEAR_NO_ARG); }
} // namespace lcd12232

namespace lcd16032 {
int displayString(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_SHOW_STRING, 0, row, column, text, 0, 0);
}
int displayChinese(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_SHOW_CHINESE, 0, row, column, text, 0, 0);
}
int clear() { return clearRequest(LCD_IOC_CLEAR_BYTE); }
} // namespace lcd16032

namespace lcd12832 {
int displayString(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_SHOW_STRING, 0, row, column, text, 0, 0);
}
int clear() { return clearRequest(LCD_IOC_CLEAR); }
} // namespace lcd12832

// The answer goes into a local buffer first, so a failed query leaves an empty type and not half a
// text. An empty type matches no family, and the dispatchers then return -1.
void getLcdType()
{
    char type[LCD_TYPE_TEXT_SIZE];
    memset(type, 0, sizeof(type));
    if (gLcdFd < 0 || lcdIoctl(gLcdFd, LCD_IOC_GET_TYPE, type) != 0) {
        gLcdType[0] = '\0';
        LOG_ERR("ioctl error");
        return;
    }
    // The driver's text is trusted no further than the buffer it was given.
    type[sizeof(type) - 1] = '\0';
    memcpy(gLcdType, type, sizeof(gLcdType));
}

// The type text is kept, so the dispatchers still find a family after a close; the requests
// themselves then stop at the descriptor check.
void lcdClose()
{
    if (gLcdFd >= 0) {
        close(gLcdFd);
        gLcdFd = -1;
    }
}

int lcdOpen(const char *asciiFontPath, const char *gb2312FontPath)
{
    // Makes a repeated open harmless: the old descriptor is closed before its number is
    // overwritten.
    lcdClose();
    // O_CLOEXEC keeps programs started later from inheriting the display.
    gLcdFd = open(LCD_DEVICE, O_RDWR | O_CLOEXEC);
    if (gLcdFd < 0) {
        LOG_ERR("open lcd dev fail");
        return -1;
    }
    getLcdType();
    // The casts only satisfy the void pointer of lcdIoctl. If the first font is refused, the
    // second is not sent.
    if (lcdIoctl(gLcdFd, LCD_IOC_SET_ASCII_FONT, const_cast<char *>(asciiFontPath)) != 0 ||
        lcdIoctl(gLcdFd, LCD_IOC_SET_GB2312_FONT, const_cast<char *>(gb2312FontPath)) != 0) {
        LOG_ERR("ioctl error");
        lcdClose();
        return -1;
    }
    return 0;
}

namespace {

// The families as the dispatchers see them, one row per panel type in the order the type is matched.
// Colour is dropped where a panel has none.
struct LcdFamilyOps {
    const char *type;
    int (*text)(int row, int column, const char *text);
    int (*chinese)(int row, int column, const char *text);
    int (*textColor)(int row, int column, const char *text, uint32_t rgb565);
    int (*chineseColor)(int row, int column, const char *text, uint32_t rgb565);
    int (*clear)();
    int rowWidth; // columns of lcdClearRow's spaces
};

// Fixes the mode at 0 so that the function fits the table's three-argument signature.
int text12864(int row, int column, const char *text) { return lcd12864::displayString(0, row, column, text); }
// The colour parameter has no name because it is ignored; the text is still drawn.
int color12864(int row, int column, const char *text, uint32_t) { return text12864(row, column, text); }
int color12232(int row, int column, const char *text, uint32_t) { return lcd12232::displayString(row, column, text); }
int chineseColor12232(int row, int column, const char *text, uint32_t) { return lcd12232::displayChinese(row, column, text); }
int color16032(int row, int column, const char *text, uint32_t) { return lcd16032::displayString(row, column, text); }
int chineseColor16032(int row, int column, const char *text, uint32_t) { return lcd16032::displayChinese(row, column, text); }
int color12832(int row, int column, const char *text, uint32_t) { return lcd12832::displayString(row, column, text); }

// The entries must follow the field order of LcdFamilyOps. Where a panel has no function of its
// own for Chinese, the text function fills that slot too, so no pointer is null and the
// dispatchers need not check. Row widths may not exceed the 40 that spaces can supply.
const LcdFamilyOps LCD_FAMILIES[] = {
    {LCD_TYPE_9340, lcd9340::displayString, lcd9340::displayChinese, lcd9340::displayStringColor,
     lcd9340::displayChineseColor, lcd9340::clear, 40},
    {LCD_TYPE_12864, text12864, text12864, color12864, color12864, lcd12864::clear, 16},
    {LCD_TYPE_12232, lcd12232::displayString, lcd12232::displayChinese, color12232, chineseColor12232, lcd12232::clear, 15},
    {LCD_TYPE_16032, lcd16032::displayString, lcd16032::displayChinese, color16032, chineseColor16032, lcd16032::clear, 20},
    {LCD_TYPE_12832, lcd12832::displayString, lcd12832::displayString, color12832, color12832, lcd12832::clear, 16},
};

// The family of the reported type; nullptr for an unknown or empty type.
const LcdFamilyOps *family()
{
    // Searched again on each call, so a type read by a later getLcdType takes effect at once. The
    // whole text must match: "12232" finds the third row, "1223" none.
    for (const LcdFamilyOps &f : LCD_FAMILIES) {
        if (strcmp(gLcdType, f.type) == 0) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace

// Returns -1 without a log line when no family matches; a failed request is logged further down.
int lcdDisplayString(int row, int column, const char *text)
{
    const LcdFamilyOps *f = family();
    return f != nullptr ? f->text(row, column, text) : -1;
}

int lcdDisplayChinese(int row, int column, const char *text)
{
    const LcdFamilyOps *f = family();
    return f != nullptr ? f->chinese(row, column, text) : -1;
}

// On a monochrome panel this ends in the plain text function, so callers can ask for a colour
// without knowing the panel.
int lcdDisplayStringColor(int row, int column, const char *text, uint32_t rgb565)
{
    const LcdFamilyOps *f = family();
    return f != nullptr ? f->textColor(row, column, text, rgb565) : -1;
}

int lcdDisplayChineseColor(int row, int column, const char *text, uint32_t rgb565)
{
    const LcdFamilyOps *f = family();
    return f != nullptr ? f->chineseColor(row, column, text, rgb565) : -1;
}

int lcdClear()
{
    const LcdFamilyOps *f = family();
    return f != nullptr ? f->clear() : -1;
}

// Goes through the text function, not clear, so the other rows stay as they are. On a 12864 panel
// it writes 16 spaces, on a 9340 panel 40.
int lcdClearRow(int row)
{
    const LcdFamilyOps *f = family();
    return f != nullptr ? f->text(row, 1, spaces(f->rowWidth)) : -1;
}
