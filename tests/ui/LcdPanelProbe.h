// What the tests read from the software panel: the panel file's image, a text-grid row as a string,
// the glyph cells of the framebuffer, and the requests logged since a mark.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/lcd/LcdPanelFile.h"

inline std::unique_ptr<LcdPanelFile> readPanel(const char *path)
{
    std::unique_ptr<LcdPanelFile> panel(new LcdPanelFile());
    if (readLcdPanelFile(path, panel.get()) != 0) {
        return nullptr;
    }
    return panel;
}

// Row 1..15 of the text grid, all 40 bytes.
inline std::string gridRow(const LcdPanelFile &panel, int row)
{
    return std::string(panel.grid[row - 1], LCD_PANEL_COLUMNS);
}

// The requests logged after the first `after` ones, oldest first.
inline std::vector<LcdPanelLogEntry> requestsAfter(const LcdPanelFile &panel, uint32_t after)
{
    std::vector<LcdPanelLogEntry> out;
    for (uint32_t n = after + 1; n <= panel.requestCount; n++) {
        out.push_back(panel.log[(n - 1) % LCD_PANEL_LOG_SIZE]);
    }
    return out;
}

// 1 when the cell of width 8 or 16 at (row, column) shows exactly the glyph bits in fg on bg.
inline bool cellShows(const LcdPanelFile &panel, int row, int column, int width, const uint8_t *bits, uint16_t fg,
                      uint16_t bg)
{
    int x0 = (column - 1) * LCD_PANEL_CELL_WIDTH;
    int y0 = (row - 1) * LCD_PANEL_CELL_HEIGHT;
    for (int y = 0; y < LCD_PANEL_CELL_HEIGHT; y++) {
        for (int x = 0; x < width && x0 + x < LCD_PANEL_WIDTH; x++) {
            bool on = (bits[y * (width / 8) + x / 8] & (0x80 >> (x % 8))) != 0;
            if (panel.frame[y0 + y][x0 + x] != (on ? fg : bg)) {
                return false;
            }
        }
    }
    return true;
}

inline std::vector<uint8_t> readBytes(const char *path)
{
    std::vector<uint8_t> data;
    FILE *f = fopen(path, "rb");
    if (f == nullptr) {
        return data;
    }
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        data.insert(data.end(), buf, buf + n);
    }
    fclose(f);
    return data;
}

inline const uint8_t *hzGlyph(const std::vector<uint8_t> &hzk16, uint8_t hi, uint8_t lo)
{
    return hzk16.data() + ((hi - LCD_HZK16_FIRST) * LCD_HZK16_ROW_GLYPHS + (lo - LCD_HZK16_FIRST)) * 32;
}
