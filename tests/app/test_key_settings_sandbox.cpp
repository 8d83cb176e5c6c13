// Key handlers that write config.xml, on the controller inside the sandbox (its /mnt/mtd is a
// private copy of the factory tree): the pan-tilt and preset grades and the interface toggle.
#include "tests/app/ControllerFixture.h"

#include <gtest/gtest.h>
#include <memory>

#include "status/SysStatus.h"
#include "common/Paths.h"
#include "input/InputEvent.h"
#include "input/McuFrame.h"

using namespace apptest;

namespace {

InputEvent knobTurn(int code)
{
    InputEvent e;
    clearInputEvent(&e);
    e.kind = MCU_CMD_KNOB_ROTATE;
    e.keyCode = code;
    return e;
}

std::string configLeaf(const char *name)
{
    return storetest::leafText(storetest::readFile(PATH_CONFIG_XML), name);
}

class KeySettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(storetest::fileExists(PATH_CONFIG_XML)) << "runs in the sandbox";
        cameraScript().reset();
        kb.reset(new TestKeyboard(dir.file("devices.db")));
        SysStatus *s = kb->status();
        s->setPage(MENU_PAGE_CONTROL);
        DeviceInfo current = pelcoRecord(1, 1);
        ASSERT_EQ(storeDevice(kb->database(), &current), 0);
        s->setCurrentDevice(&current);
        kb->forgetRequests();
    }

    storetest::TempDir dir;
    std::unique_ptr<TestKeyboard> kb;
};

TEST_F(KeySettings, PanTiltGradeStepsBothGradesAndStopsAtItsBounds)
{
    SysStatus *s = kb->status();
    s->setTiltSpeedGrade(2);
    s->setPanSpeedGrade(24);
    s->setSpeedItem(3);
    InputEvent down = knobTurn(KEYCODE_SPEED_ITEM_DOWN);
    kb->onSpeedItemDown(&down);
    EXPECT_EQ(s->getTiltSpeedGrade(), 1);
    EXPECT_EQ(s->getPanSpeedGrade(), 1);
    EXPECT_EQ(configLeaf("tiltSpeedGrade"), "1");
    EXPECT_EQ(configLeaf("panSpeedGrade"), "1");

    // At the bound nothing is stored: an edit of the file made meanwhile stays.
    std::string xml = storetest::readFile(PATH_CONFIG_XML);
    ASSERT_TRUE(storetest::writeFile(PATH_CONFIG_XML,
                                     storetest::replaceOnce(xml, "<panSpeedGrade>1<", "<panSpeedGrade>9<")));
    kb->onSpeedItemDown(&down);
    EXPECT_EQ(configLeaf("panSpeedGrade"), "9");
    EXPECT_EQ(s->getTiltSpeedGrade(), 1);

    InputEvent up = knobTurn(KEYCODE_PT_SPEED_GRADE_UP);
    kb->onPtSpeedGradeUp(&up);
    EXPECT_EQ(configLeaf("tiltSpeedGrade"), "2");
    EXPECT_EQ(configLeaf("panSpeedGrade"), "2");
    // Shown with its value each time, the bound included.
    EXPECT_EQ(kb->requestText(), "P60 P60 P60");
}

TEST_F(KeySettings, PresetGradeIsStoredAtTheBoundToo)
{
    SysStatus *s = kb->status();
    s->setPresetSpeedGrade(24);
    s->setSpeedItem(7);
    std::string xml = storetest::readFile(PATH_CONFIG_XML);
    ASSERT_TRUE(storetest::writeFile(PATH_CONFIG_XML, storetest::replaceOnce(
                                                          xml, "<presetSpeedGrade>" + configLeaf("presetSpeedGrade") + "<",
                                                          "<presetSpeedGrade>5<")));
    InputEvent up = knobTurn(KEYCODE_SPEED_ITEM_UP);
    kb->onSpeedItemUp(&up);
    EXPECT_EQ(s->getPresetSpeedGrade(), 24);
    EXPECT_EQ(configLeaf("presetSpeedGrade"), "24");
    InputEvent down = knobTurn(KEYCODE_SPEED_ITEM_DOWN);
    kb->onSpeedItemDown(&down);
    EXPECT_EQ(configLeaf("presetSpeedGrade"), "23");
    EXPECT_EQ(kb->requestText(), "P62 P62");
}

TEST_F(KeySettings, InterfaceToggleOnlyWithoutAnEvent)
{
    SysStatus *s = kb->status();
    s->setActiveInterface(ACTIVE_INTERFACE_ANALOG);
    InputEvent press = knobTurn(KEYCODE_JOY_BUTTON);
    kb->toggleActiveInterface(&press);
    EXPECT_EQ(s->getActiveInterface(), ACTIVE_INTERFACE_ANALOG);
    EXPECT_EQ(kb->requestText(), "");
    size_t connects = cameraScript().connects.size();

    kb->toggleActiveInterface(nullptr);
    EXPECT_EQ(s->getActiveInterface(), ACTIVE_INTERFACE_NETWORK);
    EXPECT_EQ(configLeaf("activeInterface"), "NETWORK");
    // The queues are cleared before the interface is repainted, and the reconnection's page change
    // repaints the whole control page in the new colours.
    std::string text = kb->requestText();
    EXPECT_EQ(text.rfind("C 78 ", 0), 0u) << text;
    // The network is not set up here: the reconnection keeps the record and connects nothing.
    EXPECT_EQ(cameraScript().connects.size(), connects);
    EXPECT_EQ(s->getCurrentChannel(), 1);

    kb->toggleActiveInterface(nullptr);
    EXPECT_EQ(s->getActiveInterface(), ACTIVE_INTERFACE_ANALOG);
    EXPECT_EQ(configLeaf("activeInterface"), "ANALOG");
    ASSERT_EQ(cameraScript().connects.size(), connects + 1);
    EXPECT_EQ(cameraScript().connects.back().protocol, PROTOCOL_PELCOD);
}

} // namespace
