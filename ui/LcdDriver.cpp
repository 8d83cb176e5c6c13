// LCD driver layer; see LcdDriver.h.
#include "ui/LcdDriver.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/Log.h"

namespace {

int gLcdFd = -1;
char gLcdType[LCD_TYPE_TEXT_SIZE];

enum LcdFamily { LCD_FAMILY_NONE, LCD_FAMILY_9340, LCD_FAMILY_12864, LCD_FAMILY_12232, LCD_FAMILY_16032, LCD_FAMILY_12832 };

LcdFamily family()
{
    if (strcmp(gLcdType, LCD_TYPE_9340) == 0) {
        return LCD_FAMILY_9340;
    }
    if (strcmp(gLcdType, LCD_TYPE_12864) == 0) {
        return LCD_FAMILY_12864;
    }
    if (strcmp(gLcdType, LCD_TYPE_12232) == 0) {
        return LCD_FAMILY_12232;
    }
    if (strcmp(gLcdType, LCD_TYPE_16032) == 0) {
        return LCD_FAMILY_16032;
    }
    if (strcmp(gLcdType, LCD_TYPE_12832) == 0) {
        return LCD_FAMILY_12832;
    }
    return LCD_FAMILY_NONE;
}

// One text request of a family function (func names it in the log line); first and second are the
// record's two position words, in the family's order.
int textRequest(const char *func, unsigned long request, int mode, int first, int second, const char *text,
                uint32_t fg, uint32_t bg)
{
    if (gLcdFd < 0 || text == nullptr) {
        return -1;
    }
    LcdTextArg arg;
    memset(&arg, 0, sizeof(arg));
    arg.mode = mode;
    arg.text = text;
    arg.first = first;
    arg.second = second;
    arg.foreground = fg;
    arg.background = bg;
    if (lcdIoctl(gLcdFd, request, &arg) != 0) {
        logPrint(LOG_LEVEL_ERR, PTZ_LOG_FILE, func, __LINE__, "ioctl error");
        return -1;
    }
    return 0;
}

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
const char *spaces(int width) { return SPACES_40 + (sizeof(SPACES_40) - 1 - width); }

} // namespace

// The colour panel takes the column first, then the row, and colours on black.
namespace lcd9340 {
int displayString(int row, int column, const char *text)
{
    return textRequest(__func__, LCD_IOC_DRAW_STRING, 0, column, row, text, LCD_COLOR_WHITE, LCD_COLOR_BLACK);
}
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

void lcdClose()
{
    if (gLcdFd >= 0) {
        close(gLcdFd);
        gLcdFd = -1;
    }
}

int lcdOpen(const char *asciiFontPath, const char *gb2312FontPath)
{
    lcdClose();
    gLcdFd = open(LCD_DEVICE, O_RDWR | O_CLOEXEC);
    if (gLcdFd < 0) {
        LOG_ERR("open lcd dev fail");
        return -1;
    }
    getLcdType();
    if (lcdIoctl(gLcdFd, LCD_IOC_SET_ASCII_FONT, const_cast<char *>(asciiFontPath)) != 0 ||
        lcdIoctl(gLcdFd, LCD_IOC_SET_GB2312_FONT, const_cast<char *>(gb2312FontPath)) != 0) {
        LOG_ERR("ioctl error");
        lcdClose();
        return -1;
    }
    return 0;
}

int lcdDisplayString(int row, int column, const char *text)
{
    switch (family()) {
    case LCD_FAMILY_9340:
        return lcd9340::displayString(row, column, text);
    case LCD_FAMILY_12864:
        return lcd12864::displayString(0, row, column, text);
    case LCD_FAMILY_12232:
        return lcd12232::displayString(row, column, text);
    case LCD_FAMILY_16032:
        return lcd16032::displayString(row, column, text);
    case LCD_FAMILY_12832:
        return lcd12832::displayString(row, column, text);
    default:
        return -1;
    }
}

int lcdDisplayChinese(int row, int column, const char *text)
{
    switch (family()) {
    case LCD_FAMILY_9340:
        return lcd9340::displayChinese(row, column, text);
    case LCD_FAMILY_12864:
        return lcd12864::displayString(0, row, column, text);
    case LCD_FAMILY_12232:
        return lcd12232::displayChinese(row, column, text);
    case LCD_FAMILY_16032:
        return lcd16032::displayChinese(row, column, text);
    case LCD_FAMILY_12832:
        return lcd12832::displayString(row, column, text);
    default:
        return -1;
    }
}

int lcdDisplayStringColor(int row, int column, const char *text, uint32_t rgb565)
{
    switch (family()) {
    case LCD_FAMILY_9340:
        return lcd9340::displayStringColor(row, column, text, rgb565);
    case LCD_FAMILY_12864:
        return lcd12864::displayString(0, row, column, text);
    case LCD_FAMILY_12232:
        return lcd12232::displayString(row, column, text);
    case LCD_FAMILY_16032:
        return lcd16032::displayString(row, column, text);
    case LCD_FAMILY_12832:
        return lcd12832::displayString(row, column, text);
    default:
        return -1;
    }
}

int lcdDisplayChineseColor(int row, int column, const char *text, uint32_t rgb565)
{
    switch (family()) {
    case LCD_FAMILY_9340:
        return lcd9340::displayChineseColor(row, column, text, rgb565);
    case LCD_FAMILY_12864:
        return lcd12864::displayString(0, row, column, text);
    case LCD_FAMILY_12232:
        return lcd12232::displayChinese(row, column, text);
    case LCD_FAMILY_16032:
        return lcd16032::displayChinese(row, column, text);
    case LCD_FAMILY_12832:
        return lcd12832::displayString(row, column, text);
    default:
        return -1;
    }
}

int lcdClear()
{
    switch (family()) {
    case LCD_FAMILY_9340:
        return lcd9340::clear();
    case LCD_FAMILY_12864:
        return lcd12864::clear();
    case LCD_FAMILY_12232:
        return lcd12232::clear();
    case LCD_FAMILY_16032:
        return lcd16032::clear();
    case LCD_FAMILY_12832:
        return lcd12832::clear();
    default:
        return -1;
    }
}

int lcdClearRow(int row)
{
    switch (family()) {
    case LCD_FAMILY_9340:
        return lcd9340::displayString(row, 1, spaces(40));
    case LCD_FAMILY_12864:
        return lcd12864::displayString(0, row, 1, spaces(16));
    case LCD_FAMILY_12232:
        return lcd12232::displayString(row, 1, spaces(15));
    case LCD_FAMILY_16032:
        return lcd16032::displayString(row, 1, spaces(20));
    case LCD_FAMILY_12832:
        return lcd12832::displayString(row, 1, spaces(16));
    default:
        return -1;
    }
}
