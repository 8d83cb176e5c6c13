// What each panel family's driver functions send for one fixed series of calls: the expectations that
// the software panel's tests and the board's ioctl seam test both hold the driver layer to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/LcdDriver.h"

// One expected request: code, the record's position words and foreground, and its text.
struct LcdExpect {
    unsigned long request;
    int first;
    int second;
    uint32_t fg;
    const char *text; // nullptr: no argument
};

struct LcdFamilyCase {
    const char *type;
    LcdExpect text, chinese, colour, clear, clearRow;
};

// The calls each case answers, in order: text, Chinese text, coloured text, clear, clear of row 15.
inline void makeLcdFamilyCalls()
{
    lcdDisplayString(8, 1, "abc");
    lcdDisplayChinese(2, 3, "\xD6\xD0");
    lcdDisplayStringColor(8, 1, "abc", 0xF800);
    lcdClear();
    lcdClearRow(15);
}

inline const std::vector<LcdFamilyCase> &lcdFamilyCases()
{
    static const std::string s40(40, ' '), s20(20, ' '), s16(16, ' '), s15(15, ' ');
    static const std::vector<LcdFamilyCase> cases = {
        {"9340", {LCD_IOC_DRAW_STRING, 1, 8, 0xFFFF, "abc"}, {LCD_IOC_DRAW_STRING, 3, 2, 0xFFFF, "\xD6\xD0"},
         {LCD_IOC_DRAW_STRING, 1, 8, 0xF800, "abc"}, {LCD_IOC_CLEAR, 0, 0, 0, nullptr},
         {LCD_IOC_DRAW_STRING, 1, 15, 0xFFFF, s40.c_str()}},
        {"12864", {LCD_IOC_DRAW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_DRAW_STRING, 2, 3, 0, "\xD6\xD0"},
         {LCD_IOC_DRAW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_CLEAR, 0, 0, 0, nullptr},
         {LCD_IOC_DRAW_STRING, 15, 1, 0, s16.c_str()}},
        {"12232", {LCD_IOC_SHOW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_SHOW_CHINESE, 2, 3, 0, "\xD6\xD0"},
         {LCD_IOC_SHOW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_CLEAR_NO_ARG, 0, 0, 0, nullptr},
         {LCD_IOC_SHOW_STRING, 15, 1, 0, s15.c_str()}},
        {"16032", {LCD_IOC_SHOW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_SHOW_CHINESE, 2, 3, 0, "\xD6\xD0"},
         {LCD_IOC_SHOW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_CLEAR_BYTE, 0, 0, 0, nullptr},
         {LCD_IOC_SHOW_STRING, 15, 1, 0, s20.c_str()}},
        {"12832", {LCD_IOC_SHOW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_SHOW_STRING, 2, 3, 0, "\xD6\xD0"},
         {LCD_IOC_SHOW_STRING, 8, 1, 0, "abc"}, {LCD_IOC_CLEAR, 0, 0, 0, nullptr},
         {LCD_IOC_SHOW_STRING, 15, 1, 0, s16.c_str()}},
    };
    return cases;
}
