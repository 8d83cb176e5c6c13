// Turns the software panel's framebuffer into a PNG (320x240, 8-bit RGB):
//   lcd_png [PANEL_FILE] OUT.png      (PANEL_FILE defaults to /dev/MyLcd)
// The image is written to a temporary file beside OUT and renamed, so a reader never sees half of it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/lcd/LcdPanelFile.h"
#include "ui/LcdIoctl.h"

namespace {

// Takes one locked snapshot of the panel file, builds the complete PNG in memory and only then
// opens an output file. encode widens each pixel through rgb, compresses all rows as one zlib
// stream and wraps the parts with chunk, which relies on put32 for PNG's big-endian numbers. main
// returns 2 for a wrong argument count, 1 when reading, compressing or writing fails, and 0 once
// the finished file has its final name.
void put32(std::vector<uint8_t> *out, uint32_t v)
{
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

void chunk(std::vector<uint8_t> *out, const char type[4], const std::vector<uint8_t> &data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, since the CRC covers the type and the data but not the
    // length. An empty chunk such as IEND still gets a CRC over its four type bytes.
    size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    uLong crc = crc32(0L, out->data() + start, static_cast<uInt>(out->size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

// RGB565 to 8 bits a channel, the low bits filled from the high ones so white stays 255.
void rgb(uint16_t p, uint8_t *o)
{
    uint8_t r = (p >> 11) & 0x1F;
    uint8_t g = (p >> 5) & 0x3F;
    uint8_t b = p & 0x1F;
    // For example, red 16 becomes 128 | 4 = 132 and red 31 becomes 248 | 7 = 255; green has six
    // bits, so 32 becomes 128 | 2 = 130.
    o[0] = static_cast<uint8_t>(r << 3 | r >> 2);
    o[1] = static_cast<uint8_t>(g << 2 | g >> 4);
    o[2] = static_cast<uint8_t>(b << 3 | b >> 2);
}

bool encode(const LcdPanelFile &panel, std::vector<uint8_t> *png)
{
    std::vector<uint8_t> raw;
    // Each row is one filter byte and 320 * 3 colour bytes, so 240 * 961 = 230640 bytes in all.
    raw.reserve(LCD_PANEL_HEIGHT * (1 + LCD_PANEL_WIDTH * 3));
    for (int y = 0; y < LCD_PANEL_HEIGHT; y++) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < LCD_PANEL_WIDTH; x++) {
            uint8_t px[3];
            rgb(panel.frame[y][x], px);
            raw.insert(raw.end(), px, px + 3);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        return false;
    }
    // compress2 has replaced the worst-case bound in packedSize with the real length; without the
    // cut, unused bytes would end up in IDAT.
    packed.resize(packedSize);

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(signature, signature + 8);
    std::vector<uint8_t> ihdr;
    put32(&ihdr, LCD_PANEL_WIDTH);
    put32(&ihdr, LCD_PANEL_HEIGHT);
    ihdr.push_back(8); // bits a channel
    ihdr.push_back(2); // colour type: RGB
    ihdr.push_back(0); // deflate
    ihdr.push_back(0); // adaptive filtering
    ihdr.push_back(0); // no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: lcd_png [PANEL_FILE] OUT.png\n");
        return 2;
    }
    const char *panelPath = argc == 3 ? argv[1] : LCD_DEVICE;
    // The output is the last argument in both forms of the call.
    std::string outPath = argv[argc - 1];
    std::unique_ptr<LcdPanelFile> panel(new LcdPanelFile());
    if (readLcdPanelFile(panelPath, panel.get()) != 0) {
        fprintf(stderr, "lcd_png: %s is not a panel file\n", panelPath);
        return 1;
    }
    std::vector<uint8_t> png;
    if (!encode(*panel, &png)) {
        fprintf(stderr, "lcd_png: compressing the image failed\n");
        return 1;
    }
    std::string tmpPath = outPath + ".tmp";
    FILE *f = fopen(tmpPath.c_str(), "wb");
    if (f == nullptr) {
        fprintf(stderr, "lcd_png: %s: %s\n", tmpPath.c_str(), strerror(errno));
        return 1;
    }
    bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose stands first so that the file is closed even after a short fwrite, and its result
    // counts because buffered bytes may reach the disk only then.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmpPath.c_str(), outPath.c_str()) != 0) {
        fprintf(stderr, "lcd_png: writing %s failed\n", outPath.c_str());
        remove(tmpPath.c_str());
        return 1;
    }
    return 0;
}
