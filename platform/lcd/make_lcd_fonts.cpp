// Build-time generator of the LCD's two font files from GNU Unifont's hex file:
//   make_lcd_fonts unifont.hex asc16 hzk16
// asc16: 256 glyphs of 8x16 indexed by the character code, 0x20..0x7E filled, the rest blank.
// hzk16: GB2312 rows A1..F7 of 94 glyphs of 16x16 in the classic row-major layout; the code mapping
// is iconv's GB2312 table, and a glyph Unifont has only 8 pixels wide sits in the left half.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <unordered_map>
#include <vector>

#include "platform/lcd/LcdPanelFile.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Unifont lines are "XXXX:" and 32 (8x16) or 64 (16x16) hex digits of pixel rows.
bool loadUnifont(const char *path, std::unordered_map<uint32_t, std::vector<uint8_t>> *glyphs)
{
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        fprintf(stderr, "make_lcd_fonts: %s: %s\n", path, strerror(errno));
        return false;
    }
    char line[256];
    while (fgets(line, sizeof(line), f) != nullptr) {
        char *colon = strchr(line, ':');
        if (colon == nullptr) {
            continue;
        }
        *colon = '\0';
        unsigned long code = strtoul(line, nullptr, 16);
        const char *hex = colon + 1;
        size_t digits = strcspn(hex, "\r\n");
        if (digits != 32 && digits != 64) {
            continue;
        }
        std::vector<uint8_t> bytes(digits / 2);
        bool ok = true;
        for (size_t i = 0; i < bytes.size() && ok; i++) {
            int h = hexValue(hex[2 * i]);
            int l = hexValue(hex[2 * i + 1]);
            ok = h >= 0 && l >= 0;
            bytes[i] = static_cast<uint8_t>(h * 16 + l);
        }
        if (ok) {
            (*glyphs)[static_cast<uint32_t>(code)] = std::move(bytes);
        }
    }
    fclose(f);
    return true;
}

// The Unicode code point of one GB2312 double byte, or 0 when the table has none.
uint32_t gb2312ToUnicode(iconv_t cd, uint8_t hi, uint8_t lo)
{
    char in[2] = {static_cast<char>(hi), static_cast<char>(lo)};
    uint8_t out[8];
    char *inPtr = in;
    char *outPtr = reinterpret_cast<char *>(out);
    size_t inLeft = sizeof(in);
    size_t outLeft = sizeof(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof(out) - outLeft != 4) {
        return 0;
    }
    return static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 | static_cast<uint32_t>(out[2]) << 16 |
           static_cast<uint32_t>(out[3]) << 24;
}

bool writeFile(const char *path, const std::vector<uint8_t> &data)
{
    FILE *f = fopen(path, "wb");
    if (f == nullptr) {
        fprintf(stderr, "make_lcd_fonts: %s: %s\n", path, strerror(errno));
        return false;
    }
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (fclose(f) == 0) && ok;
    if (!ok) {
        fprintf(stderr, "make_lcd_fonts: writing %s failed\n", path);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: make_lcd_fonts unifont.hex asc16 hzk16\n");
        return 2;
    }
    std::unordered_map<uint32_t, std::vector<uint8_t>> glyphs;
    if (!loadUnifont(argv[1], &glyphs)) {
        return 1;
    }

    std::vector<uint8_t> asc(LCD_ASC16_SIZE, 0);
    for (uint32_t c = 0x20; c <= 0x7E; c++) {
        auto it = glyphs.find(c);
        if (it != glyphs.end() && it->second.size() == 16) {
            memcpy(&asc[c * 16], it->second.data(), 16);
        }
    }

    iconv_t cd = iconv_open("UTF-32LE", "GB2312");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        fprintf(stderr, "make_lcd_fonts: iconv has no GB2312 table: %s\n", strerror(errno));
        return 1;
    }
    std::vector<uint8_t> hz(LCD_HZK16_SIZE, 0);
    int mapped = 0;
    for (int hi = LCD_HZK16_FIRST; hi <= LCD_HZK16_LAST_ROW; hi++) {
        for (int lo = LCD_HZK16_FIRST; lo <= LCD_HZK16_LAST_CELL; lo++) {
            uint32_t code = gb2312ToUnicode(cd, static_cast<uint8_t>(hi), static_cast<uint8_t>(lo));
            auto it = code != 0 ? glyphs.find(code) : glyphs.end();
            if (it == glyphs.end()) {
                continue;
            }
            size_t index = static_cast<size_t>(hi - LCD_HZK16_FIRST) * LCD_HZK16_ROW_GLYPHS + (lo - LCD_HZK16_FIRST);
            uint8_t *dst = &hz[index * 32];
            if (it->second.size() == 32) {
                memcpy(dst, it->second.data(), 32);
            } else {
                for (int row = 0; row < 16; row++) {
                    dst[2 * row] = it->second[row];
                }
            }
            mapped++;
        }
    }
    iconv_close(cd);
    // GB2312 holds 7445 characters; a table that maps far fewer is not the one meant.
    if (mapped < 7000) {
        fprintf(stderr, "make_lcd_fonts: only %d GB2312 glyphs found\n", mapped);
        return 1;
    }
    return writeFile(argv[2], asc) && writeFile(argv[3], hz) ? 0 : 1;
}
