// The board's LCD seam: the driver layer linked with ioctl(2), as the board build links it, and an
// ioctl of this program's own in front of the C library's that keeps every request on /dev/MyLcd with
// the bytes of its argument as the kernel driver would copy them in: the record by the size the request
// code gives, the text behind the record's pointer. No LCD driver exists here, so this is where the
// board's requests are checked word by word.
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <vector>

#include "common/Paths.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/common/LibcCalls.h"
#include "tests/ui/LcdFamilyCases.h"
#include "ui/LcdDriver.h"

namespace {

// The board's record: a 4-byte pointer at offset 4, two reserved words, positions and colours.
const size_t kTextPointerOffset = sizeof(void *) == 4 ? 4 : 8;

struct Request {
    unsigned long code;
    bool hasArg;
    std::vector<uint8_t> record; // the 32 bytes of a text request
    std::string text;            // the record's text, or the font path
};

std::vector<Request> gSeen;
std::string gPanelType;

bool isPanel(int fd)
{
    struct stat own;
    struct stat dev;
    return fstat(fd, &own) == 0 && stat(LCD_DEVICE, &dev) == 0 && own.st_dev == dev.st_dev &&
           own.st_ino == dev.st_ino;
}

uint32_t word(const std::vector<uint8_t> &record, size_t offset)
{
    uint32_t w;
    memcpy(&w, record.data() + offset, sizeof(w));
    return w;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (!isPanel(fd)) {
        return libcIoctl(fd, request, arg);
    }
    Request r{request, arg != nullptr, {}, {}};
    if (request == LCD_IOC_GET_TYPE) {
        memcpy(arg, gPanelType.c_str(), gPanelType.size() + 1);
    } else if (request == LCD_IOC_SET_ASCII_FONT || request == LCD_IOC_SET_GB2312_FONT) {
        r.text = static_cast<const char *>(arg);
    } else if (arg != nullptr && _IOC_SIZE(request) == sizeof(LcdTextArg)) {
        const uint8_t *bytes = static_cast<const uint8_t *>(arg);
        r.record.assign(bytes, bytes + _IOC_SIZE(request));
        const char *text;
        memcpy(&text, bytes + kTextPointerOffset, sizeof(text));
        r.text = text;
    }
    gSeen.push_back(r);
    return 0;
}

namespace {

class LcdSeam : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SANDBOX();
        gSeen.clear();
    }
    void TearDown() override { lcdClose(); }
    void openAs(const char *type)
    {
        gPanelType = type;
        ASSERT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), 0);
        gSeen.clear();
    }
};

// The request codes hold the sizes the board's kernel copies: 4 for a pointer, 32 for the record.
TEST(LcdRequestCodes, EncodeTheBoardsArgumentSizes)
{
    for (unsigned long code : {LCD_IOC_DRAW_STRING, LCD_IOC_CLEAR, LCD_IOC_SHOW_STRING, LCD_IOC_SHOW_CHINESE}) {
        EXPECT_EQ(_IOC_SIZE(code), sizeof(LcdTextArg)) << std::hex << code;
        EXPECT_EQ(_IOC_TYPE(code), 'l') << std::hex << code;
    }
    EXPECT_EQ(_IOC_SIZE(LCD_IOC_CLEAR_BYTE), 1u);
    EXPECT_EQ(_IOC_SIZE(LCD_IOC_CLEAR_NO_ARG), 0u);
    EXPECT_EQ(_IOC_DIR(LCD_IOC_GET_TYPE), static_cast<unsigned>(_IOC_READ));
    if (sizeof(void *) == 4) {
        for (unsigned long code : {LCD_IOC_GET_TYPE, LCD_IOC_SET_ASCII_FONT, LCD_IOC_SET_GB2312_FONT}) {
            EXPECT_EQ(_IOC_SIZE(code), sizeof(char *)) << std::hex << code;
        }
    }
}

TEST_F(LcdSeam, OpenAsksTheTypeAndHandsTheFontPathsToTheDriver)
{
    gPanelType = "9340";
    ASSERT_EQ(lcdOpen(PATH_FONT_ASC16, PATH_FONT_HZK16), 0);
    ASSERT_EQ(gSeen.size(), 3u);
    EXPECT_EQ(gSeen[0].code, LCD_IOC_GET_TYPE);
    EXPECT_EQ(gSeen[1].code, LCD_IOC_SET_ASCII_FONT);
    EXPECT_EQ(gSeen[1].text, PATH_FONT_ASC16);
    EXPECT_EQ(gSeen[2].code, LCD_IOC_SET_GB2312_FONT);
    EXPECT_EQ(gSeen[2].text, PATH_FONT_HZK16);
}

// Each family's text and clear requests, as the bytes of the record the driver receives.
TEST_F(LcdSeam, RecordsCarryEveryWordAtTheBoardsOffsets)
{
    for (const LcdFamilyCase &c : lcdFamilyCases()) {
        SCOPED_TRACE(c.type);
        openAs(c.type);
        makeLcdFamilyCalls();
        ASSERT_EQ(gSeen.size(), 5u);
        const LcdExpect *expected[] = {&c.text, &c.chinese, &c.colour, &c.clear, &c.clearRow};
        for (size_t i = 0; i < gSeen.size(); i++) {
            SCOPED_TRACE(i);
            const Request &r = gSeen[i];
            const LcdExpect &x = *expected[i];
            EXPECT_EQ(r.code, x.request);
            if (x.text == nullptr) {
                EXPECT_FALSE(r.hasArg);
                continue;
            }
            ASSERT_EQ(r.record.size(), 32u);
            EXPECT_EQ(word(r.record, 0), 0u) << "mode";
            EXPECT_EQ(r.text, x.text);
            if (sizeof(void *) == 4) {
                EXPECT_EQ(word(r.record, 8), 0u) << "reserved";
                EXPECT_EQ(word(r.record, 12), 0u) << "reserved";
            }
            EXPECT_EQ(word(r.record, 16), static_cast<uint32_t>(x.first));
            EXPECT_EQ(word(r.record, 20), static_cast<uint32_t>(x.second));
            EXPECT_EQ(word(r.record, 24), x.fg);
            EXPECT_EQ(word(r.record, 28), 0u) << "background";
        }
    }
}

} // namespace
