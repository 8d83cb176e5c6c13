// The software panel on a panel file in a temporary directory: every request code decoded and
// logged, English and Chinese text in the grid and the framebuffer, opaque clipped cells, font files
// refused as the driver refuses them, the state kept across close and reopen, and a PNG of a screen.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "common/ShellCommand.h"
#include "tests/ui/LcdPanelProbe.h"
#include "ui/LcdIoctl.h"

namespace {

const std::string ASC16 = std::string(PTZ_FONT_DIR) + "/asc16";
const std::string HZK16 = std::string(PTZ_FONT_DIR) + "/hzk16";

// Each test gets its own directory with an empty MyLcd file in it. Requests go in through lcdIoctl
// on fd, and the results are read back by path with readPanel, so the tests see what was stored in
// the file and not a state held in memory.
class LcdPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/lcd_panel_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/MyLcd";
        fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        asc = readBytes(ASC16.c_str());
        hzk = readBytes(HZK16.c_str());
        // The tests index glyphs in these buffers by character code without a bounds check of
        // their own, so a font of the wrong size has to stop the test here.
        ASSERT_EQ(asc.size(), static_cast<size_t>(LCD_ASC16_SIZE));
        ASSERT_EQ(hzk.size(), static_cast<size_t>(LCD_HZK16_SIZE));
    }
    void TearDown() override
    {
        // fd is still -1 when SetUp failed before the open.
        if (fd >= 0) {
            close(fd);
        }
        DIR *d = opendir(dir.c_str());
        if (d != nullptr) {
            // rmdir removes only an empty directory, so the entries go first. One level is enough
            // because the tests create plain files only.
            while (struct dirent *e = readdir(d)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
                    unlink((dir + "/" + e->d_name).c_str());
                }
            }
            closedir(d);
        }
        rmdir(dir.c_str());
    }
    // Needed before any draw, since drawing without fonts fails with EINVAL. It issues two
    // requests, which count in requestCount and in the log.
    void setFonts()
    {
        // The cast is needed because lcdIoctl takes its argument as a pointer to non-const, while
        // c_str() is const.
        ASSERT_EQ(lcdIoctl(fd, LCD_IOC_SET_ASCII_FONT, const_cast<char *>(ASC16.c_str())), 0);
        ASSERT_EQ(lcdIoctl(fd, LCD_IOC_SET_GB2312_FONT, const_cast<char *>(HZK16.c_str())), 0);
    }
    // Column comes first and row second, both counted from 1, which is the order the panel reads
    // from the record. Returns what lcdIoctl returns, so callers can check refusals through errno.
    int draw(int column, int row, const char *text, uint32_t fg = LCD_COLOR_WHITE, uint32_t bg = LCD_COLOR_BLACK,
             unsigned long request = LCD_IOC_DRAW_STRING)
    {
        LcdTextArg arg;
        // Clears mode as well, which this helper never sets.
        memset(&arg, 0, sizeof(arg));
        arg.text = text;
        arg.first = column;
        arg.second = row;
        arg.foreground = fg;
        arg.background = bg;
        return lcdIoctl(fd, request, &arg);
    }
    // Creates a file of size bytes, all 0x55, in the test's directory and returns its full path.
    // Size 0 gives an existing but empty file. TearDown removes it with the rest.
    std::string writeFile(const char *name, size_t size)
    {
        std::string p = dir + "/" + name;
        std::vector<uint8_t> data(size, 0x55);
        FILE *f = fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            if (size > 0) {
                fwrite(data.data(), 1, data.size(), f);
            }
            fclose(f);
        }
        return p;
    }

    std::string dir;
    std::string path;
    int fd = -1;
    std::vector<uint8_t> asc;
    std::vector<uint8_t> hzk;
};

TEST_F(LcdPanel, EveryRequestCodeIsDecodedAndLogged)
{
    setFonts();
    char type[LCD_TYPE_TEXT_SIZE];
    // Filled with non-zero bytes, so the comparison passes only if the request writes the
    // terminator along with the name.
    memset(type, 'x', sizeof(type));
    ASSERT_EQ(lcdIoctl(fd, LCD_IOC_GET_TYPE, type), 0);
    // Nobody set a type on this file, so 9340 is what a freshly formatted panel reports.
    EXPECT_STREQ(type, LCD_TYPE_9340);

    struct Case {
        const char *label;
        unsigned long request;
        bool text;
    } cases[] = {
        {"draw string", LCD_IOC_DRAW_STRING, true},   {"show string", LCD_IOC_SHOW_STRING, true},
        {"show chinese", LCD_IOC_SHOW_CHINESE, true}, {"clear", LCD_IOC_CLEAR, false},
        {"clear byte", LCD_IOC_CLEAR_BYTE, false},     {"clear no arg", LCD_IOC_CLEAR_NO_ARG, false},
    };
    // The three drawing codes run before the three clearing ones, so the first clear finds "Zoom"
    // in row 9 and has something to remove.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        int rc;
        if (c.text) {
            LcdTextArg arg;
            memset(&arg, 0, sizeof(arg));
            // Each field gets a different value, so two fields swapped on the way into the log
            // would be noticed.
            arg.mode = 3;
            arg.text = "Zoom";
            arg.first = 5;
            arg.second = 9;
            arg.foreground = 0xF800;
            arg.background = 0x001F;
            rc = lcdIoctl(fd, c.request, &arg);
        } else {
            rc = lcdIoctl(fd, c.request, nullptr);
        }
        ASSERT_EQ(rc, 0);
        std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
        ASSERT_NE(panel, nullptr);
        // The log is a ring: request n sits in slot (n - 1) % LCD_PANEL_LOG_SIZE, so the first one
        // is in slot 0 and the newest at requestCount - 1. Sequence numbers start at 1, which
        // makes the newest equal to requestCount.
        const LcdPanelLogEntry &e = panel->log[(panel->requestCount - 1) % LCD_PANEL_LOG_SIZE];
        EXPECT_EQ(e.sequence, panel->requestCount);
        EXPECT_EQ(e.request, static_cast<uint32_t>(c.request));
        EXPECT_EQ(e.result, 0);
        if (c.text) {
            EXPECT_EQ(e.hasArg, 1);
            EXPECT_EQ(e.mode, 3);
            EXPECT_EQ(e.first, 5);
            EXPECT_EQ(e.second, 9);
            EXPECT_EQ(e.foreground, 0xF800u);
            EXPECT_EQ(e.background, 0x001Fu);
            EXPECT_STREQ(e.text, "Zoom");
            // Columns count from 1 and string positions from 0, so column 5 is offset 4.
            EXPECT_EQ(gridRow(*panel, 9).substr(4, 4), "Zoom");
        } else {
            EXPECT_EQ(e.hasArg, 0);
            EXPECT_EQ(gridRow(*panel, 9), std::string(40, ' '));
        }
    }

    std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
    ASSERT_NE(panel, nullptr);
    // Nine requests have been issued by now: two fonts, the type query and six cases. The first
    // ones must still be in the ring for these checks to hold.
    std::vector<LcdPanelLogEntry> first = requestsAfter(*panel, 0);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0].request, LCD_IOC_SET_ASCII_FONT);
    EXPECT_EQ(std::string(first[0].text), ASC16);
    EXPECT_EQ(first[1].request, LCD_IOC_SET_GB2312_FONT);
    EXPECT_EQ(first[2].request, LCD_IOC_GET_TYPE);
    // For the type query the logged text is the answer the panel gave, not something the caller
    // passed in.
    EXPECT_STREQ(first[2].text, "9340");
    EXPECT_EQ(std::string(panel->asciiFontPath), ASC16);
    EXPECT_EQ(std::string(panel->gb2312FontPath), HZK16);
}

// A refused request still takes a log entry and raises requestCount. The caller sees -1 and errno,
// while the entry's result holds the error number itself.
TEST_F(LcdPanel, RefusedRequestsAreLoggedWithTheirError)
{
    setFonts();
    struct Case {
        const char *label;
        unsigned long request;
        void *arg;
        int err;
    } cases[] = {
        {"unknown code", 0x40206C09u, nullptr, ENOTTY},
        {"type without a buffer", LCD_IOC_GET_TYPE, nullptr, EFAULT},
        {"draw without a record", LCD_IOC_DRAW_STRING, nullptr, EFAULT},
        {"font without a path", LCD_IOC_SET_ASCII_FONT, nullptr, EFAULT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Reset so that an error left by an earlier call can't pass for the expected one.
        errno = 0;
        EXPECT_EQ(lcdIoctl(fd, c.request, c.arg), -1);
        EXPECT_EQ(errno, c.err);
        std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
        ASSERT_NE(panel, nullptr);
        const LcdPanelLogEntry &e = panel->log[(panel->requestCount - 1) % LCD_PANEL_LOG_SIZE];
        EXPECT_EQ(e.request, static_cast<uint32_t>(c.request));
        EXPECT_EQ(e.result, c.err);
    }
    // Here the record exists but its text pointer is null, which must give the same EFAULT as a
    // missing record.
    LcdTextArg arg;
    memset(&arg, 0, sizeof(arg));
    arg.first = 1;
    arg.second = 1;
    errno = 0;
    EXPECT_EQ(lcdIoctl(fd, LCD_IOC_DRAW_STRING, &arg), -1) << "a record without a text";
    EXPECT_EQ(errno, EFAULT);
}

TEST_F(LcdPanel, EnglishAndChineseLinesLandInTheGridAndTheFramebuffer)
{
    setFonts();
    // "Camera 1" has 8 characters and fills columns 3 to 10, so the row reads 2 blanks, the text
    // and 30 blanks.
    ASSERT_EQ(draw(3, 2, "Camera 1", 0xF800, 0x0000), 0);
    // "网络设备" and "中文" in GB2312.
    ASSERT_EQ(draw(1, 5, "\xCD\xF8\xC2\xE7\xC9\xE8\xB1\xB8 IP:\xD6\xD0\xCE\xC4"), 0);

    std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(gridRow(*panel, 2), "  Camera 1" + std::string(30, ' '));
    // The grid keeps the GB2312 bytes as they came, one per cell. Four characters take 8 cells, "
    // IP:" takes 4 and two more characters take 4, which leaves 24 of 40 blank.
    EXPECT_EQ(gridRow(*panel, 5), "\xCD\xF8\xC2\xE7\xC9\xE8\xB1\xB8 IP:\xD6\xD0\xCE\xC4" + std::string(24, ' '));
    // The rows on both sides of row 2 must be untouched.
    EXPECT_EQ(gridRow(*panel, 1), std::string(40, ' '));
    EXPECT_EQ(gridRow(*panel, 3), std::string(40, ' '));

    const char *english = "Camera 1";
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        // An ASCII glyph is 16 bytes, one per pixel line, so a character's glyph starts at its
        // code times 16: 'C' is 67, so byte 1072. The cast to uint8_t keeps the index from going
        // negative where char is signed.
        EXPECT_TRUE(cellShows(*panel, 2, 3 + i, 8, &asc[static_cast<uint8_t>(english[i]) * 16], 0xF800, 0x0000));
    }
    EXPECT_TRUE(cellShows(*panel, 5, 1, 16, hzGlyph(hzk, 0xCD, 0xF8), 0xFFFF, 0));
    // The fourth character starts at column 1 + 3 * 2 = 7. The blank is then at 9, 'I' at 10 and
    // the next Chinese character at 13.
    EXPECT_TRUE(cellShows(*panel, 5, 7, 16, hzGlyph(hzk, 0xB1, 0xB8), 0xFFFF, 0));
    EXPECT_TRUE(cellShows(*panel, 5, 10, 8, &asc['I' * 16], 0xFFFF, 0));
    EXPECT_TRUE(cellShows(*panel, 5, 13, 16, hzGlyph(hzk, 0xD6, 0xD0), 0xFFFF, 0));
    EXPECT_TRUE(cellShows(*panel, 5, 15, 16, hzGlyph(hzk, 0xCE, 0xC4), 0xFFFF, 0));
    // Glyphs really are there (not two blank cells compared with a blank font).
    int lit = 0;
    // The pixels of the character at row 5, column 13: y starts at (5 - 1) * 16 = 64 and x at (13
    // - 1) * 8 = 96, 16 pixels each way.
    for (int y = 64; y < 80; y++) {
        for (int x = 96; x < 112; x++) {
            lit += panel->frame[y][x] == 0xFFFF;
        }
    }
    EXPECT_GT(lit, 20);
}

TEST_F(LcdPanel, FontsAreUnifontsGlyphsUnderTheGb2312Codes)
{
    // The generated files against Unifont's own lines for 'A' (U+0041) and 中 (GB2312 D6D0, U+4E2D).
    FILE *f = fopen(PTZ_UNIFONT_HEX, "r");
    ASSERT_NE(f, nullptr);
    std::string a, zhong;
    char line[256];
    // A line is the code point, a colon and the glyph in hex. An 8x16 glyph is 16 bytes or 32
    // digits, a 16x16 one 32 bytes or 64 digits, and taking exactly that many leaves the newline
    // out. If a code is not found its string stays empty and the comparison below fails.
    while (fgets(line, sizeof(line), f) != nullptr) {
        if (strncmp(line, "0041:", 5) == 0) {
            a = std::string(line + 5, 32);
        } else if (strncmp(line, "4E2D:", 5) == 0) {
            zhong = std::string(line + 5, 64);
        }
    }
    fclose(f);
    auto hex = [](const uint8_t *bytes, size_t n) {
        std::string s;
        char b[3];
        for (size_t i = 0; i < n; i++) {
            // Upper case to match the hex digits in Unifont's file, since the strings are compared
            // as text.
            snprintf(b, sizeof(b), "%02X", bytes[i]);
            s += b;
        }
        return s;
    };
    EXPECT_EQ(hex(&asc['A' * 16], 16), a);
    EXPECT_EQ(hex(hzGlyph(hzk, 0xD6, 0xD0), 32), zhong);
    EXPECT_EQ(hex(&asc[0x7F * 16], 16), std::string(32, '0')) << "codes outside 0x20..0x7E stay blank";
}

TEST_F(LcdPanel, CellsAreOpaqueAndClippedWithoutWrapping)
{
    setFonts();
    ASSERT_EQ(draw(1, 7, "########################################"), 0);
    // Drawn over the second '#' in other colours, to show that a cell's background pixels are
    // painted too and nothing of the old glyph shines through.
    ASSERT_EQ(draw(2, 7, "A", 0x07E0, 0x0010), 0);
    // Eight letters from column 37: A to D take columns 37 to 40 and E to H fall off the right
    // edge.
    ASSERT_EQ(draw(37, 3, "ABCDEFGH"), 0);
    ASSERT_EQ(draw(40, 10, "\xD6\xD0X"), 0); // a Chinese glyph half past the edge
    // Q falls on column 0 and is dropped, while R and S still land in columns 1 and 2. Clipping on
    // the left must not shift the rest of the text.
    ASSERT_EQ(draw(0, 12, "QRS"), 0);         // its first cell is off the left edge
    // Rows run from 1 to 15, so 16 and 0 are just outside on either side. Both draws must still
    // return 0.
    ASSERT_EQ(draw(1, 16, "below"), 0);
    ASSERT_EQ(draw(1, 0, "above"), 0);

    std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(cellShows(*panel, 7, 2, 8, &asc['A' * 16], 0x07E0, 0x0010)) << "the background covers the old glyph";
    EXPECT_TRUE(cellShows(*panel, 7, 3, 8, &asc['#' * 16], 0xFFFF, 0));
    EXPECT_EQ(gridRow(*panel, 3), std::string(36, ' ') + "ABCD");
    EXPECT_EQ(gridRow(*panel, 4), std::string(40, ' ')) << "no wrapping";
    EXPECT_TRUE(cellShows(*panel, 3, 40, 8, &asc['D' * 16], 0xFFFF, 0));
    // Only the first byte of the character has a cell. The second byte and the X lie beyond column
    // 40.
    EXPECT_EQ(gridRow(*panel, 10), std::string(39, ' ') + "\xD6");
    // Column 40 starts at x = 312, so only the left 8 pixels of the 16 fit into the 320 pixel
    // width.
    EXPECT_TRUE(cellShows(*panel, 10, 40, 16, hzGlyph(hzk, 0xD6, 0xD0), 0xFFFF, 0));
    EXPECT_EQ(gridRow(*panel, 12), "RS" + std::string(38, ' '));
    EXPECT_TRUE(cellShows(*panel, 12, 1, 8, &asc['R' * 16], 0xFFFF, 0));
    // Rows 15 and 1 must stay blank: a row out of range is dropped and not moved to the nearest
    // one.
    EXPECT_EQ(gridRow(*panel, 15), std::string(40, ' '));
    EXPECT_EQ(gridRow(*panel, 1), std::string(40, ' '));
    EXPECT_EQ(panel->log[(panel->requestCount - 1) % LCD_PANEL_LOG_SIZE].result, 0) << "clipping is no error";

    ASSERT_EQ(lcdIoctl(fd, LCD_IOC_CLEAR, nullptr), 0);
    panel = readPanel(path.c_str());
    ASSERT_NE(panel, nullptr);
    for (int r = 1; r <= LCD_PANEL_ROWS; r++) {
        EXPECT_EQ(gridRow(*panel, r), std::string(40, ' '));
    }
    // The whole frame is compared, not just the cells drawn above, so a stray pixel left anywhere
    // by the clipped glyphs would fail the test.
    std::vector<uint16_t> black(LCD_PANEL_WIDTH * LCD_PANEL_HEIGHT, 0);
    EXPECT_EQ(memcmp(panel->frame, black.data(), sizeof(panel->frame)), 0);
}

TEST_F(LcdPanel, FontFilesOfTheWrongSizeAreRefused)
{
    // The files are written while the table is being built, so they exist before the loop starts.
    // The path is held as a std::string because most of these names are temporaries that a bare
    // pointer would outlive.
    struct Case {
        const char *label;
        unsigned long request;
        std::string path;
        int err;
    } cases[] = {
        {"ASCII one byte short", LCD_IOC_SET_ASCII_FONT, writeFile("asc_short", LCD_ASC16_SIZE - 1), EINVAL},
        {"GB2312 one byte short", LCD_IOC_SET_GB2312_FONT, writeFile("hzk_short", LCD_HZK16_SIZE - 1), EINVAL},
        {"GB2312 given the ASCII font", LCD_IOC_SET_GB2312_FONT, ASC16, EINVAL},
        {"empty", LCD_IOC_SET_ASCII_FONT, writeFile("empty", 0), EINVAL},
        {"missing", LCD_IOC_SET_ASCII_FONT, dir + "/none", ENOENT},
        {"path too long", LCD_IOC_SET_ASCII_FONT, std::string(200, 'a'), ENAMETOOLONG},
    };
    // ENAMETOOLONG for the 200 character name must come from the panel's own limit, since Linux
    // file names may have up to 255 characters and an open would report ENOENT.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        errno = 0;
        EXPECT_EQ(lcdIoctl(fd, c.request, const_cast<char *>(c.path.c_str())), -1);
        EXPECT_EQ(errno, c.err);
    }
    std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->asciiFontPath, "") << "a refused font is not taken";
    EXPECT_STREQ(panel->gb2312FontPath, "");
    errno = 0;
    // Every case above was refused, so no font is set, and a draw must fail instead of leaving
    // blank cells.
    EXPECT_EQ(draw(1, 1, "no font"), -1);
    EXPECT_EQ(errno, EINVAL);

    // Anything beyond the glyphs is ignored.
    std::string longer = writeFile("asc_long", LCD_ASC16_SIZE + 100);
    EXPECT_EQ(lcdIoctl(fd, LCD_IOC_SET_ASCII_FONT, const_cast<char *>(longer.c_str())), 0);
}

TEST_F(LcdPanel, StateSurvivesCloseAndReopenAndAStrangeFileIsFormatted)
{
    // A file that is no panel file yet is formatted by the first request.
    ASSERT_EQ(write(fd, "junk", 4), 4);
    setFonts();
    ASSERT_EQ(draw(1, 1, "kept"), 0);
    close(fd);
    // Opened without O_CREAT or O_TRUNC, so whatever is found afterwards was kept in the file
    // across the close.
    fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    char type[LCD_TYPE_TEXT_SIZE] = {0};
    ASSERT_EQ(lcdIoctl(fd, LCD_IOC_GET_TYPE, type), 0);
    EXPECT_STREQ(type, "9340");
    ASSERT_EQ(draw(6, 1, "too"), 0) << "the fonts are still set";
    std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(gridRow(*panel, 1), "kept too" + std::string(32, ' '));
    // Two fonts, a draw, the type query and a second draw make five. The count goes on across the
    // reopen and does not include the junk that was written directly.
    EXPECT_EQ(panel->requestCount, 5u);

    // A type set for a test is what the panel reports.
    ASSERT_EQ(formatLcdPanelFile(path.c_str(), LCD_TYPE_16032), 0);
    // fd was opened before the file was reformatted through its path, and the next request on it
    // must already report the new type.
    ASSERT_EQ(lcdIoctl(fd, LCD_IOC_GET_TYPE, type), 0);
    EXPECT_STREQ(type, "16032");
}

// Decodes the PNG the tool wrote (one IDAT, filter 0 rows, as the tool writes it) into RGB bytes.
bool decodePng(const std::vector<uint8_t> &png, std::vector<uint8_t> *rgb, uint32_t *w, uint32_t *h)
{
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || memcmp(png.data(), sig, 8) != 0) {
        return false;
    }
    // Reads a big-endian 32-bit number as PNG stores them. It does no bounds check, so callers
    // must know that at + 3 is inside the buffer. The top byte is cast first because shifting it
    // as an int could reach the sign bit.
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    std::vector<uint8_t> idat;
    size_t at = 8;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so even an empty one
    // needs 12 bytes.
    while (at + 12 <= png.size()) {
        uint32_t len = be32(at);
        std::string type(reinterpret_cast<const char *>(&png[at + 4]), 4);
        // Checked before the data is touched, so a length reaching past the end of the file fails
        // instead of being read.
        if (at + 12 + len > png.size()) {
            return false;
        }
        // The CRC covers the type and the data but not the length, so it starts 4 bytes into the
        // chunk and runs over len + 4 bytes.
        uLong crc = crc32(0L, &png[at + 4], len + 4);
        if (crc != be32(at + 8 + len)) {
            return false;
        }
        if (type == "IHDR") {
            *w = be32(at + 8);
            *h = be32(at + 12);
            // The header data starts at at + 8 with width and height, followed by bit depth and
            // colour type. Only depth 8 with type 2 (RGB without alpha) matches the three bytes
            // per pixel assumed below.
            if (png[at + 16] != 8 || png[at + 17] != 2) {
                return false;
            }
        } else if (type == "IDAT") {
            idat.insert(idat.end(), &png[at + 8], &png[at + 8] + len);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + len;
    }
    // Every row is one filter byte followed by three bytes per pixel. For 320 x 240 that is 240 *
    // (1 + 960) = 230640 bytes.
    std::vector<uint8_t> raw(*h * (1 + *w * 3));
    uLongf rawLen = raw.size();
    // rawLen goes in as the room available and comes back as the bytes unpacked. It must match
    // exactly, so an image with missing rows is refused.
    if (!ended || uncompress(raw.data(), &rawLen, idat.data(), idat.size()) != Z_OK || rawLen != raw.size()) {
        return false;
    }
    rgb->clear();
    for (uint32_t y = 0; y < *h; y++) {
        // Any other filter stores differences to neighbouring bytes, which would have to be undone
        // first. This decoder refuses such rows.
        if (raw[y * (1 + *w * 3)] != 0) {
            return false;
        }
        rgb->insert(rgb->end(), &raw[y * (1 + *w * 3) + 1], &raw[y * (1 + *w * 3) + 1] + *w * 3);
    }
    return true;
}

TEST_F(LcdPanel, AChineseScreenIsDumpedToPng)
{
    setFonts();
    ASSERT_EQ(draw(17, 2, "\xCD\xF8\xC2\xE7\xC9\xE8\xB1\xB8"), 0); // 网络设备
    ASSERT_EQ(draw(11, 4, "\xC9\xE3\xCF\xF1\xBB\xFA : 1", 0xFFE0, 0), 0); // 摄像机 : 1, yellow
    ASSERT_EQ(draw(1, 15, "\xD6\xD0\xCE\xC4", 0xF800, 0x001F), 0);

    std::string out = dir + "/screen.png";
    // The tool takes the panel file first and the PNG to write second. The list must end with
    // nullptr.
    const char *argv[] = {LCD_PNG_PATH, path.c_str(), out.c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(spawnClean(argv, SpawnOptions(), &pid), 0);
    int status = 0;
    // The PNG may only be read after the tool has exited, and its exit status says whether it was
    // written.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<uint8_t> rgb;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(decodePng(readBytes(out.c_str()), &rgb, &w, &h));
    ASSERT_EQ(w, 320u);
    ASSERT_EQ(h, 240u);
    std::unique_ptr<LcdPanelFile> panel = readPanel(path.c_str());
    ASSERT_NE(panel, nullptr);
    int mismatched = 0;
    int yellow = 0;
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 320; x++) {
            uint16_t p = panel->frame[y][x];
            const uint8_t *o = &rgb[(y * 320 + x) * 3];
            // A pixel is RGB565: 5 bits of red at the top, 6 of green, 5 of blue at the bottom.
            uint8_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            // Each part is widened to 8 bits by repeating its top bits below, so full scale
            // reaches 255: red 31 gives 248 | 7 = 255 and green 63 gives 252 | 3 = 255, while 0
            // stays 0. The tool has to use the same rounding for the pixels to match.
            mismatched += o[0] != (r << 3 | r >> 2) || o[1] != (g << 2 | g >> 4) || o[2] != (b << 3 | b >> 2);
            // 0xFFE0 has red and green full and blue 0, which widens to 255, 255, 0.
            yellow += o[0] == 255 && o[1] == 255 && o[2] == 0;
        }
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(yellow, 50) << "the yellow line is in the picture";
    const uint8_t *corner = &rgb[(239 * 320 + 0) * 3]; // bottom-left: the blue background of 中
    EXPECT_EQ(corner[2], 255);
}

TEST_F(LcdPanel, ThePngToolRefusesAFileThatIsNoPanel)
{
    std::string junk = writeFile("junk", 100);
    std::string out = dir + "/x.png";
    const char *argv[] = {LCD_PNG_PATH, junk.c_str(), out.c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(spawnClean(argv, SpawnOptions(), &pid), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The tool must exit by itself with status 1, not die from a signal, and must not leave an
    // output file behind.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

} // namespace
