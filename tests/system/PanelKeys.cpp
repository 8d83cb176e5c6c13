// Fixture of the LCD menu tests on the running unit; see PanelKeys.h.
#include "tests/system/PanelKeys.h"

#include <memory>
#include <unistd.h>

#include "platform/lcd/LcdPanelFile.h"
#include "tests/system/FieldTyping.h"

using namespace harness;

namespace keystest {

const int KEY_DIGITS[10] = {29, 13, 14, 15, 18, 19, 20, 23, 24, 25};

namespace {
const std::string kPelcoRecord = "/tmp/pelco.rec";
const char *kLcd = "/dev/MyLcd";
} // namespace

void PanelKeysTest::SetUp()
{
    camera = startPelcoCamera(kPelcoRecord);
    ASSERT_GT(camera, 0);
    beforeStart();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(unit.start(2)) << readFile(APP_LOG);
    ASSERT_TRUE(waitRow(4, "Camera", 5000)) << grid();
}

void PanelKeysTest::TearDown()
{
    unit.stop();
    stopProcess(camera);
}

std::string PanelKeysTest::row(int r)
{
    std::unique_ptr<LcdPanelFile> panel(new LcdPanelFile());
    if (readLcdPanelFile(kLcd, panel.get()) != 0) {
        return std::string();
    }
    return std::string(panel->grid[r - 1], LCD_PANEL_COLUMNS);
}

std::string PanelKeysTest::grid()
{
    std::string all;
    for (int r = 1; r <= 15; r++) {
        all += "|" + row(r) + "|\n";
    }
    return all;
}

bool PanelKeysTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done()) {
            return true;
        }
        usleep(20 * 1000);
    }
    return done();
}

bool PanelKeysTest::waitRow(int r, const std::string &text, int timeoutMs)
{
    return waitFor([&] { return row(r).find(text) != std::string::npos; }, timeoutMs);
}

bool PanelKeysTest::waitValue(int r, int column, const std::string &text)
{
    return waitFor([&] { return row(r).compare(column - 1, text.size(), text) == 0; });
}

int PanelKeysTest::cursorRow()
{
    for (int r = 3; r <= 14; r++) {
        if (row(r)[6] == '>') {
            return r;
        }
    }
    return 0;
}

void PanelKeysTest::press(int mcuKey)
{
    ASSERT_TRUE(unit.send(key(mcuKey, 1)));
    ASSERT_TRUE(unit.send(key(mcuKey, 0)));
}

void PanelKeysTest::deflect(int direction)
{
    ASSERT_TRUE(unit.send(joy(direction, 0x08)));
    ASSERT_TRUE(unit.send(joy(JOY_CENTER, 0)));
}

void PanelKeysTest::moveCursor(int direction, int expected)
{
    deflect(direction);
    ASSERT_TRUE(waitFor([&] { return cursorRow() == expected; })) << grid();
}

void PanelKeysTest::toRow(int target)
{
    while (cursorRow() != target) {
        int next = cursorRow() == 14 ? 3 : cursorRow() + 1;
        moveCursor(JOY_DOWN, next);
        if (HasFatalFailure()) {
            return;
        }
    }
}

void PanelKeysTest::type(const char *keys)
{
    typeIntoField(
        keys, [&] { return grid(); }, [&](int digit) { press(KEY_DIGITS[digit]); }, [&] { deflect(JOY_RIGHT); });
}

void PanelKeysTest::openSettings()
{
    press(KEY_SETUP);
    ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 3; })) << grid();
    // The controller's input thread rests a second after it opened the menu; keys sent meanwhile
    // grow too old and are dropped.
    usleep(1300 * 1000);
}

void PanelKeysTest::openSettingsInChinese()
{
    openSettings();
    ASSERT_FALSE(HasFatalFailure());
    toRow(7);
    deflect(JOY_LEFT);
    ASSERT_TRUE(waitValue(7, 31, "中文")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(2, "键盘设置")) << grid();
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 3; })) << grid();
}

std::string PanelKeysTest::leaf(const std::string &name)
{
    return xmlLeaf(readFile(CONFIG_XML), name);
}

} // namespace keystest
