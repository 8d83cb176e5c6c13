// Layout of the software LCD panel's file (in the sandbox /dev/MyLcd is a regular file): the panel
// keeps its whole state there, so it survives close and reopen and tests and tools read what the
// panel shows. The file is this record's image in the host's byte order (little-endian on every
// machine the host build runs on); a file that is shorter or lacks the magic is formatted afresh.
#pragma once

#include <cstddef>
#include <cstdint>

#define LCD_PANEL_MAGIC "SOFTLCD1" // 8 bytes, no terminator
#define LCD_PANEL_WIDTH 320
#define LCD_PANEL_HEIGHT 240
#define LCD_PANEL_ROWS 15
#define LCD_PANEL_COLUMNS 40
#define LCD_PANEL_CELL_WIDTH 8
#define LCD_PANEL_CELL_HEIGHT 16
#define LCD_PANEL_PATH_SIZE 128
#define LCD_PANEL_LOG_SIZE 256
#define LCD_PANEL_LOG_TEXT_SIZE 92
#define LCD_PANEL_BLANK ' ' // a text-grid cell nothing was drawn into

// Font files as the panel reads them: 256 ASCII glyphs of 8x16 (16 bytes, one a pixel row, most
// significant bit leftmost), indexed by the character code; GB2312 rows A1..F7 of 94 glyphs of 16x16
// (32 bytes, two a pixel row), glyph ((hi - 0xA1) * 94 + lo - 0xA1). A shorter file is refused,
// anything beyond is ignored.
#define LCD_ASC16_SIZE 4096
#define LCD_HZK16_SIZE 261696
#define LCD_HZK16_FIRST 0xA1
#define LCD_HZK16_LAST_ROW 0xF7
#define LCD_HZK16_LAST_CELL 0xFE
#define LCD_HZK16_ROW_GLYPHS 94

// One handled request. The ring keeps the last LCD_PANEL_LOG_SIZE: request n sits at
// log[(n - 1) % LCD_PANEL_LOG_SIZE].
struct LcdPanelLogEntry {
    uint32_t sequence; // 1.. in the order the panel handled them; 0 marks an unused slot
    uint32_t request;  // the request code
    int32_t result;    // 0, or the errno the request failed with
    int32_t hasArg;    // 1 when the argument pointer was not NULL
    int32_t mode;      // the text record's fields (text requests only)
    int32_t first;
    int32_t second;
    uint32_t foreground;
    uint32_t background;
    char text[LCD_PANEL_LOG_TEXT_SIZE]; // text, font path or reported type; cut and terminated
};
static_assert(sizeof(LcdPanelLogEntry) == 128, "LcdPanelLogEntry image");

struct LcdPanelFile {
    char magic[8];
    uint32_t size;         // sizeof(LcdPanelFile)
    uint32_t requestCount; // requests handled since the file was formatted
    char panelType[16];    // what LCD_IOC_GET_TYPE reports: "9340" unless a test formatted another
    char asciiFontPath[LCD_PANEL_PATH_SIZE];  // the last font files accepted
    char gb2312FontPath[LCD_PANEL_PATH_SIZE];
    uint8_t reserved0[224];
    uint16_t frame[LCD_PANEL_HEIGHT][LCD_PANEL_WIDTH]; // RGB565, top row first
    char grid[LCD_PANEL_ROWS][LCD_PANEL_COLUMNS];      // the text's own bytes, GB2312 in two cells
    uint8_t reserved1[8];
    LcdPanelLogEntry log[LCD_PANEL_LOG_SIZE];
};
static_assert(offsetof(LcdPanelFile, size) == 8, "LcdPanelFile layout");
static_assert(offsetof(LcdPanelFile, panelType) == 16, "LcdPanelFile layout");
static_assert(offsetof(LcdPanelFile, asciiFontPath) == 32, "LcdPanelFile layout");
static_assert(offsetof(LcdPanelFile, gb2312FontPath) == 160, "LcdPanelFile layout");
static_assert(offsetof(LcdPanelFile, frame) == 512, "LcdPanelFile layout");
static_assert(offsetof(LcdPanelFile, grid) == 154112, "LcdPanelFile layout");
static_assert(offsetof(LcdPanelFile, log) == 154720, "LcdPanelFile layout");
static_assert(sizeof(LcdPanelFile) == 187488, "LcdPanelFile image");

// Formats the panel file at path (blank screen, no fonts, empty log) reporting panelType; 0 or -1.
int formatLcdPanelFile(const char *path, const char *panelType);
// Reads a consistent image of the panel file (under the panel's file lock); 0, or -1 when the file
// cannot be read or is not a panel file.
int readLcdPanelFile(const char *path, LcdPanelFile *out);
