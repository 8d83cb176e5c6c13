// The interface of the board's LCD kernel driver: its device node, request codes, the text record and
// the panel-type texts it reports, and the one seam every request goes through (lcdIoctl). On the
// board lcdIoctl is ioctl(2) on /dev/MyLcd; the host build links the software panel of platform/lcd
// in its place, which decodes the same codes and records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Paths.h"

#define LCD_DEVICE PATH_LCD

// The driver's request codes, written out as the board's kernel encodes them ('l' = 0x6C). They are
// literals on purpose: _IOW(..., LcdTextArg) would encode the host's record size, not the board's.
#define LCD_IOC_GET_TYPE 0x80046C07u
#define LCD_IOC_SET_ASCII_FONT 0x40046C11u
#define LCD_IOC_SET_GB2312_FONT 0x40046C12u
#define LCD_IOC_DRAW_STRING 0x40206C04u
#define LCD_IOC_CLEAR 0x40206C05u
#define LCD_IOC_SHOW_STRING 0x40206C02u
#define LCD_IOC_SHOW_CHINESE 0x40206C03u
#define LCD_IOC_CLEAR_BYTE 0x40016C10u
#define LCD_IOC_CLEAR_NO_ARG 0x00006C0Fu

// Panel types the driver reports through LCD_IOC_GET_TYPE.
#define LCD_TYPE_9340 "9340"   // 320x240 colour, 40 columns by 15 rows of 8x16 cells, RGB565
#define LCD_TYPE_12864 "12864"
#define LCD_TYPE_12232 "12232"
#define LCD_TYPE_16032 "16032"
#define LCD_TYPE_12832 "12832"
// The driver writes a zero-terminated type text; the buffer it gets is never smaller than this.
#define LCD_TYPE_TEXT_SIZE 16

#define LCD_COLUMNS 40
#define LCD_ROWS 15
#define LCD_COLOR_WHITE 0xFFFFu
#define LCD_COLOR_BLACK 0x0000u

// Text request of the draw and show codes; rows and columns count from 1. The board's kernel record
// is 32 bytes with a 4-byte pointer at offset 4. A 64-bit host keeps its 8-byte pointer in the two
// reserved words instead, so the positions and colours stay at the board's offsets and the record
// stays 32 bytes on both.
struct LcdTextArg {
    int32_t mode; // 0; the "12864" family passes its mode argument here
#if UINTPTR_MAX == UINT32_MAX
    const char *text; // ASCII bytes or GB2312 double bytes, zero-terminated
    uint32_t reserved[2];
#else
    uint32_t padding;
    const char *text;
#endif
    int32_t first;       // "9340": the column; every monochrome panel: the row
    int32_t second;      // "9340": the row; every monochrome panel: the column
    uint32_t foreground; // RGB565 on "9340", 0 elsewhere
    uint32_t background; // RGB565 on "9340" (always black), 0 elsewhere
};
static_assert(sizeof(LcdTextArg) == 32, "LcdTextArg is the driver's 32-byte record");
static_assert(offsetof(LcdTextArg, first) == 16, "LcdTextArg layout");
static_assert(offsetof(LcdTextArg, second) == 20, "LcdTextArg layout");
static_assert(offsetof(LcdTextArg, foreground) == 24, "LcdTextArg layout");
static_assert(offsetof(LcdTextArg, background) == 28, "LcdTextArg layout");
#if UINTPTR_MAX == UINT32_MAX
static_assert(offsetof(LcdTextArg, text) == 4, "the board's record has its text pointer at offset 4");
static_assert(offsetof(LcdTextArg, reserved) == 8, "LcdTextArg layout");
#endif

// One driver request on the open LCD descriptor: 0, or -1 with errno set (as ioctl(2)).
int lcdIoctl(int fd, unsigned long request, void *arg);
