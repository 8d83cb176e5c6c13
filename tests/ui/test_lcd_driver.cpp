// The LCD driver layer on the sandbox's /dev/MyLcd: the open sequence, each family's requests as the
// dispatchers issue them for every panel type, and the cases that must issue nothing.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "common/Paths.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/ui/LcdFamilyCases.h"
#include "tests/ui/LcdPanelProbe.h"
#include "ui/LcdDriver.h"

namespace {

// Each test drives the lcd functions against the panel behind LCD_DEVICE, then reads the panel's
// file back and compares the requests logged there. The mark field separates the requests a test
// cares about from those issued before.
class LcdDriver : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_SANDBOX(); }
    void TearDown() override { lcdClose(); }
    // Formats the panel as type, opens it, and marks the requests so far.
    void openAs(const char *type)
    {
        // Formatting has to come before lcdOpen, because the open asks the panel for its type and
        // later calls are issued for the family it answered.
        ASSERT_EQ(formatLcdPanelFile(LCD_DEVICE, type), 0);
        ASSERT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), 0);
        // Taken after the open, so its three requests (type and two fonts) do not show up in the
        // next since().
        mark = panel()->requestCount;
    }
    std::unique_ptr<LcdPanelFile> panel()
    {
        std::unique_ptr<LcdPanelFile> p = readPanel(LCD_DEVICE);
        EXPECT_NE(p, nullptr);
        return p;
    }
    std::vector<LcdPanelLogEntry> since()
    {
        // Returns the requests logged after mark and moves mark to the newest one, so two calls in
        // a row never return the same request. If the panel can't be read the result is empty and
        // mark stays where it was.
        std::unique_ptr<LcdPanelFile> p = panel();
        std::vector<LcdPanelLogEntry> out = p ? requestsAfter(*p, mark) : std::vector<LcdPanelLogEntry>();
        mark = p ? p->requestCount : mark;
        return out;
    }
    uint32_t mark = 0;
};

TEST_F(LcdDriver, OpenAsksTheTypeAndHandsOverBothFonts)
{
    ASSERT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), 0);
    // mark is still 0 here, so the log is read from its first request on.
    std::vector<LcdPanelLogEntry> log = since();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].request, LCD_IOC_GET_TYPE);
    EXPECT_EQ(log[1].request, LCD_IOC_SET_ASCII_FONT);
    EXPECT_STREQ(log[1].text, PATH_FONT_ASC16);
    EXPECT_EQ(log[2].request, LCD_IOC_SET_GB2312_FONT);
    EXPECT_STREQ(log[2].text, PATH_FONT_HZK16);
    for (const LcdPanelLogEntry &e : log) {
        EXPECT_EQ(e.result, 0);
    }
    // A second open closes the first descriptor and starts again.
    ASSERT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), 0);
    // The first since() moved mark past the first open, so three new entries mean the type query
    // and both font requests were issued again.
    EXPECT_EQ(since().size(), 3u);
}

void expectRequest(const LcdPanelLogEntry &e, const LcdExpect &x)
{
    EXPECT_EQ(e.request, static_cast<uint32_t>(x.request));
    EXPECT_EQ(e.result, 0);
    if (x.text == nullptr) {
        EXPECT_EQ(e.hasArg, 0);
        return;
    }
    EXPECT_EQ(e.mode, 0);
    EXPECT_EQ(e.first, x.first);
    EXPECT_EQ(e.second, x.second);
    EXPECT_EQ(e.foreground, x.fg);
    EXPECT_EQ(e.background, 0u);
    EXPECT_STREQ(e.text, x.text);
}

TEST_F(LcdDriver, EachPanelTypeGetsItsFamilysRequests)
{
    for (const LcdFamilyCase &c : lcdFamilyCases()) {
        SCOPED_TRACE(c.type);
        openAs(c.type);
        makeLcdFamilyCalls();
        std::vector<LcdPanelLogEntry> log = since();
        ASSERT_EQ(log.size(), 5u);
        expectRequest(log[0], c.text);
        expectRequest(log[1], c.chinese);
        expectRequest(log[2], c.colour);
        expectRequest(log[3], c.clear);
        expectRequest(log[4], c.clearRow);

        lcdDisplayChineseColor(2, 3, "\xD6\xD0", 0x07E0);
        log = since();
        ASSERT_EQ(log.size(), 1u);
        LcdExpect chineseColour = c.chinese;
        if (strcmp(c.type, "9340") == 0) {
            chineseColour.fg = 0x07E0;
        }
        expectRequest(log[0], chineseColour);
    }
}

TEST_F(LcdDriver, NothingIsIssuedForAnUnknownTypeANullTextOrAClosedDevice)
{
    for (const char *type : {"ILI9488", ""}) {
        SCOPED_TRACE(type);
        // openAs asserts that the open succeeds even for these types, so the silence below comes
        // from the type and not from a closed device.
        openAs(type);
        lcdDisplayString(1, 1, "x");
        lcdDisplayChinese(1, 1, "x");
        lcdDisplayStringColor(1, 1, "x", 1);
        lcdDisplayChineseColor(1, 1, "x", 1);
        lcdClear();
        lcdClearRow(1);
        EXPECT_EQ(since().size(), 0u);
    }

    // With a known type and an open device, the null text is the only reason left for the -1.
    openAs("9340");
    EXPECT_EQ(lcdDisplayString(1, 1, nullptr), -1);
    EXPECT_EQ(lcdDisplayChineseColor(1, 1, nullptr, 1), -1);
    EXPECT_EQ(since().size(), 0u);

    lcdClose();
    EXPECT_EQ(lcdDisplayString(1, 1, "x"), -1);
    EXPECT_EQ(lcdClear(), -1);
    EXPECT_EQ(since().size(), 0u);
}

TEST_F(LcdDriver, AnEnglishAndAChineseLineReachTheScreen)
{
    openAs("9340");
    lcdDisplayString(2, 14, "Network Device");
    lcdDisplayChinese(4, 11, "\xC9\xE3\xCF\xF1\xBB\xFA : "); // 摄像机 :
    std::unique_ptr<LcdPanelFile> p = panel();
    ASSERT_NE(p, nullptr);
    // The 14 letters start at column 14, which leaves 13 blanks on each side: 13 + 14 + 13 = 40.
    EXPECT_EQ(gridRow(*p, 2), std::string(13, ' ') + "Network Device" + std::string(13, ' '));
    EXPECT_EQ(gridRow(*p, 4), std::string(10, ' ') + "\xC9\xE3\xCF\xF1\xBB\xFA : " + std::string(21, ' '));
    std::vector<uint8_t> hzk = readBytes(PATH_FONT_HZK16);
    ASSERT_EQ(hzk.size(), static_cast<size_t>(LCD_HZK16_SIZE));
    // A Chinese character takes two cells, so in a line starting at column 11 the second one, CF
    // F1, stands at column 13 and is 16 pixels wide.
    EXPECT_TRUE(cellShows(*p, 4, 13, 16, hzGlyph(hzk, 0xCF, 0xF1), 0xFFFF, 0));
}

TEST_F(LcdDriver, AFontFileOfTheWrongSizeFailsTheOpenAndClosesTheDevice)
{
    std::vector<uint8_t> hzk = readBytes(PATH_FONT_HZK16);
    ASSERT_EQ(hzk.size(), static_cast<size_t>(LCD_HZK16_SIZE));
    FILE *f = fopen("/tmp/hzk16_short", "wb");
    ASSERT_NE(f, nullptr);
    // 32 bytes is one 16x16 glyph at one bit per pixel, so the file lacks exactly its last glyph.
    ASSERT_EQ(fwrite(hzk.data(), 1, hzk.size() - 32, f), hzk.size() - 32);
    fclose(f);

    EXPECT_EQ(lcdOpen(PATH_FONT_ASC16, "/tmp/hzk16_short"), -1);
    // Marked after the failed open, so whatever that open logged is not counted against the
    // drawing call below.
    mark = panel()->requestCount;
    lcdDisplayString(1, 1, "x");
    EXPECT_EQ(since().size(), 0u) << "the device was closed again";

    EXPECT_EQ(lcdOpen(PATH_FONT_ASC16, "/tmp/no_such_font"), -1);
}

TEST_F(LcdDriver, AMissingDeviceFailsTheOpen)
{
    // This deletes LCD_DEVICE itself, so the test must not run outside the sandbox that SetUp
    // requires.
    ASSERT_EQ(unlink(LCD_DEVICE), 0);
    EXPECT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), -1);
    EXPECT_EQ(lcdDisplayString(1, 1, "x"), -1);
}

} // namespace
