// The device pages of the running unit in its sandbox, driven by keys and joystick from the keypad
// simulator and read from the software panel's text grid: cameras are added on the two forms and
// land in devices.db, the lists browse and connect, and a delete needs its confirmation and spares
// cameras 1..7. This file is compiled with GB2312 as its execution character set: its Chinese
// literals are the panel's bytes.
#include "tests/system/PanelKeys.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "common/DispEvMsg.h"
#include "ui/DisplaySystemEvent.h"

using namespace harness;
using namespace keystest;

namespace {

const int kValueColumn = 21;
const std::string kBlankRow(40, ' ');

std::string storedCamera(int channel)
{
    return runSql(DEVICES_DB, "SELECT CHANNEL, IP, CTRL_PORT, NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, ADDRESS, "
                              "BAUDRATE FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = " +
                                  std::to_string(channel) + ";");
}

// A camera row as the web pages store one; the list shows the newest row first.
std::string addCameraRow(int channel, int address, int baud, const std::string &network, const std::string &analog)
{
    return runSql(DEVICES_DB, "INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, ADDRESS, BAUDRATE, "
                              "NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) VALUES ('192.168.5.171', "
                              "1259, '554', " +
                                  std::to_string(address) + ", " + std::to_string(baud) + ", '" + network + "', '" +
                                  analog + "', " + std::to_string(channel) + ", 'ip');");
}

// Camera 1 renumbered as the newest row: it comes first in the list.
std::string moveCameraOneFirst()
{
    return runSql(DEVICES_DB, "UPDATE VIDEO_CONFERENCE_DEVICES SET ID = 100 WHERE CHANNEL = 1;");
}

class DevicePages : public PanelKeysTest {
protected:
    // After a store the controller reconnects camera 1 and shows its control page; keys sent while
    // it connects are dropped.
    void waitReconnected(size_t logFrom)
    {
        ASSERT_TRUE(waitForText(APP_LOG, "camera 1 connected (", 8000, logFrom)) << readFile(APP_LOG).substr(logFrom);
        ASSERT_TRUE(waitRow(4, "Camera      : 1 ")) << grid();
    }
    // A prompt holds the menus' thread for a second; the next key waits for it to go.
    void waitPromptGone() { ASSERT_TRUE(waitFor([&] { return row(15) == kBlankRow; })) << grid(); }
    void expectPrompt(const std::string &text)
    {
        ASSERT_TRUE(waitRow(15, text)) << grid();
        waitPromptGone();
    }
    void openSettingsRow(int settingsRow)
    {
        openSettings();
        ASSERT_FALSE(HasFatalFailure());
        toRow(settingsRow);
    }
    // The settings row that opens a page, Enter, and the page's title on its row.
    void openPage(int settingsRow, int titleRow, const std::string &title)
    {
        openSettingsRow(settingsRow);
        ASSERT_FALSE(HasFatalFailure());
        press(KEY_ENTER);
        ASSERT_TRUE(waitRow(titleRow, title)) << grid();
    }
    void openNetworkForm() { openPage(3, 2, "Network Device"); }
    void openAnalogForm() { openPage(4, 4, "Analog Device"); }
    void openDeleteList()
    {
        openSettingsRow(5);
        ASSERT_FALSE(HasFatalFailure());
        deflect(JOY_LEFT);
        ASSERT_TRUE(waitValue(5, 31, "Delete ")) << grid();
        press(KEY_ENTER);
        ASSERT_TRUE(waitRow(3, "Delete Device")) << grid();
    }
    // The list's position text and the camera number of the entry shown.
    void expectEntry(const std::string &position, const std::string &camera)
    {
        ASSERT_TRUE(waitRow(5, position)) << grid();
        EXPECT_TRUE(waitValue(6, kValueColumn, camera + " "))
            << grid() << runSql(DEVICES_DB, "SELECT ID, CHANNEL, ADDRESS FROM VIDEO_CONFERENCE_DEVICES;");
    }
};

TEST_F(DevicePages, NetworkFormStoresSonyCameraWithItsPortAndAsksOthersForOne)
{
    openNetworkForm();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitValue(4, 1, "      >  Camera   : -")) << grid();
    // Out of range, then Left takes the digits back one by one.
    type("300");
    press(KEY_ENTER);
    expectPrompt("Input is illegal");
    for (int i = 0; i < 3; i++) {
        deflect(JOY_LEFT);
        usleep(100 * 1000);
    }
    ASSERT_TRUE(waitValue(4, kValueColumn, "-  ")) << grid();
    type("12");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(5, kValueColumn, "VISCA(UDP)      ")) << grid();
    EXPECT_EQ(cursorRow(), 5);
    deflect(JOY_RIGHT);
    ASSERT_TRUE(waitValue(5, kValueColumn, "SONY VISCA(UDP) ")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(6, kValueColumn, "  -.   .   .   ")) << grid();
    type("192168005R172");
    ASSERT_TRUE(waitValue(6, kValueColumn, "192.168.005.172")) << grid();
    size_t logFrom = readFile(APP_LOG).size();
    press(KEY_ENTER);
    // No port line: the camera is stored at once with Sony's port.
    ASSERT_TRUE(waitRow(15, "Successfully")) << grid();
    EXPECT_EQ(row(7).substr(kValueColumn - 1), std::string(20, ' ')) << grid();
    EXPECT_EQ(storedCamera(12), "12|192.168.5.172|52381|sony visca udp|visca|1|9600\n");
    // The controller reconnects the current camera, whose control page replaces the form.
    waitReconnected(logFrom);

    // VISCA over TCP asks for its port; Back on an empty line walks the form back a line.
    openNetworkForm();
    ASSERT_FALSE(HasFatalFailure());
    type("13");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(5, kValueColumn, "VISCA(UDP)      ")) << grid();
    for (const char *shown : {"SONY VISCA(UDP) ", "VISCA(TCP)      "}) {
        deflect(JOY_RIGHT);
        ASSERT_TRUE(waitValue(5, kValueColumn, shown)) << grid();
    }
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(6, kValueColumn, "  -.   .   .   ")) << grid();
    press(KEY_BACK);
    ASSERT_TRUE(waitValue(5, kValueColumn, "VISCA(UDP)      ")) << grid();
    EXPECT_EQ(row(6).substr(kValueColumn - 1), std::string(20, ' ')) << grid();
    // Left goes round the other way: VISCA(UDP) -> ONVIF -> VISCA(TCP).
    for (const char *shown : {"ONVIF           ", "VISCA(TCP)      "}) {
        deflect(JOY_LEFT);
        ASSERT_TRUE(waitValue(5, kValueColumn, shown)) << grid();
    }
    press(KEY_ENTER);
    type("192168005R173");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(7, 1, "      >  Port     : -")) << grid();
    type("5678");
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(15, "Successfully")) << grid();
    EXPECT_EQ(storedCamera(13), "13|192.168.5.173|5678|visca tcp|visca|1|9600\n");
}

TEST_F(DevicePages, OnvifFormAsksForTheLoginAndKeepsItsValuesWhenTheStoreIsRefused)
{
    // The store refuses camera 14 until the trigger goes.
    ASSERT_EQ(runSql(DEVICES_DB, "CREATE TRIGGER refuse14 BEFORE INSERT ON VIDEO_CONFERENCE_DEVICES "
                                 "WHEN NEW.CHANNEL = 14 BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
              "");
    openNetworkForm();
    ASSERT_FALSE(HasFatalFailure());
    type("14");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(5, kValueColumn, "VISCA(UDP)      ")) << grid();
    deflect(JOY_LEFT);
    ASSERT_TRUE(waitValue(5, kValueColumn, "ONVIF           ")) << grid();
    press(KEY_ENTER);
    type("192168005R174");
    press(KEY_ENTER);
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 7; })) << grid();
    type("80");
    press(KEY_ENTER);
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 8; })) << grid();
    // An empty user name is not taken.
    press(KEY_ENTER);
    usleep(500 * 1000);
    EXPECT_EQ(cursorRow(), 8) << grid();
    // The first press of a digit key gives the digit; another key commits it.
    type("23");
    ASSERT_TRUE(waitValue(8, kValueColumn, "23")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 9; })) << grid();
    // An empty password is taken; the refused store leaves the form as it is.
    press(KEY_ENTER);
    expectPrompt("Failed");
    EXPECT_EQ(cursorRow(), 9) << grid();
    EXPECT_EQ(storedCamera(14), "");
    ASSERT_EQ(runSql(DEVICES_DB, "DROP TRIGGER refuse14;"), "");
    size_t logFrom = readFile(APP_LOG).size();
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(15, "Successfully")) << grid();
    EXPECT_EQ(storedCamera(14), "14|192.168.5.174|80|onvif|visca|1|9600\n");
    EXPECT_EQ(runSql(DEVICES_DB, "SELECT CTRL_USERNAME || '/' || CTRL_PASSWORD FROM VIDEO_CONFERENCE_DEVICES "
                                 "WHERE CHANNEL = 14;"),
              "23/\n");
    waitReconnected(logFrom);
}

TEST_F(DevicePages, AnalogFormStoresPelcoCameraWithAddressAndBaud)
{
    openAnalogForm();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitValue(6, 1, "      >  Camera   : -")) << grid();
    type("9");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(8, kValueColumn, "VISCA  ")) << grid();
    // Serial VISCA takes addresses 1..7 on a one-digit line.
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(10, kValueColumn, "-")) << grid();
    type("8");
    press(KEY_ENTER);
    expectPrompt("Input is illegal");
    // Back clears the typed digit, then walks back to the protocol.
    press(KEY_BACK);
    ASSERT_TRUE(waitValue(10, kValueColumn, "- ")) << grid();
    press(KEY_BACK);
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 8; })) << grid();
    EXPECT_EQ(row(10).substr(kValueColumn - 1), std::string(20, ' ')) << grid();
    deflect(JOY_RIGHT);
    ASSERT_TRUE(waitValue(8, kValueColumn, "PELCO-D")) << grid();
    press(KEY_ENTER);
    // Pelco takes a byte: 300 is refused, 20 taken.
    type("300");
    press(KEY_ENTER);
    expectPrompt("Input is illegal");
    press(KEY_BACK);
    ASSERT_TRUE(waitValue(10, kValueColumn, "-  ")) << grid();
    type("20");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(12, kValueColumn, "9600  ")) << grid();
    // Left from 9600 down to 1200 wraps to 115200; Right from there wraps back to 1200.
    for (const char *shown : {"4800  ", "2400  ", "1200  ", "115200"}) {
        deflect(JOY_LEFT);
        ASSERT_TRUE(waitValue(12, kValueColumn, shown)) << grid();
    }
    for (const char *shown : {"1200  ", "2400  "}) {
        deflect(JOY_RIGHT);
        ASSERT_TRUE(waitValue(12, kValueColumn, shown)) << grid();
    }
    size_t logFrom = readFile(APP_LOG).size();
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(15, "Successfully")) << grid();
    // The network half of a new camera is the record's default.
    EXPECT_EQ(storedCamera(9), "9|192.168.5.170|1259|visca udp|pelcod|20|2400\n");
    waitReconnected(logFrom);

    // Cameras 1..7 skip the address line: their address is their number, whatever the protocol.
    openAnalogForm();
    ASSERT_FALSE(HasFatalFailure());
    type("3");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(10, kValueColumn, "3")) << grid() << readFile(APP_LOG).substr(logFrom);
    ASSERT_TRUE(waitValue(8, kValueColumn, "VISCA  ")) << grid();
    deflect(JOY_RIGHT);
    ASSERT_TRUE(waitValue(8, kValueColumn, "PELCO-D")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(12, kValueColumn, "9600  ")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(15, "Successfully")) << grid();
    EXPECT_EQ(storedCamera(3), "3|192.168.5.170|1259|visca udp|pelcod|3|9600\n");
}

TEST_F(DevicePages, ChineseFormAndListTakeTheirValuesAtColumn20)
{
    openSettingsInChinese();
    ASSERT_FALSE(HasFatalFailure());
    toRow(4);
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(4, "模拟设备")) << grid();
    ASSERT_TRUE(waitValue(6, 1, "      >   摄像机 : -")) << grid();
    type("9");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(8, 1, "      >   协议   : VISCA  ")) << grid();
    deflect(JOY_RIGHT);
    ASSERT_TRUE(waitValue(8, 20, "PELCO-D")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(10, 1, "      >   地址码 : -")) << grid();
    type("20");
    press(KEY_ENTER);
    ASSERT_TRUE(waitValue(12, 1, "      >   波特率 : 9600  ")) << grid();
    size_t logFrom = readFile(APP_LOG).size();
    press(KEY_ENTER);
    ASSERT_TRUE(waitFor([&] { return storedCamera(9) == "9|192.168.5.170|1259|visca udp|pelcod|20|9600\n"; }))
        << storedCamera(9);
    ASSERT_TRUE(waitForText(APP_LOG, "camera 1 connected (", 8000, logFrom)) << readFile(APP_LOG).substr(logFrom);
    ASSERT_TRUE(waitRow(4, "摄像机   : 1")) << grid();

    press(KEY_SETUP);
    ASSERT_TRUE(waitRow(2, "键盘设置")) << grid();
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 3; })) << grid();
    usleep(1300 * 1000);
    toRow(5);
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(3, "设备列表")) << grid();
    // The newest camera first; the IP at column 21 as in English.
    ASSERT_TRUE(waitRow(5, "1/2")) << grid();
    EXPECT_TRUE(waitValue(6, 1, "          摄像机 : 9 ")) << grid();
    EXPECT_TRUE(waitValue(8, 1, "          IP      : 192.168.5.170")) << grid();
    EXPECT_TRUE(waitValue(11, 1, "          协议   : PELCO-D")) << grid();
    EXPECT_TRUE(waitValue(12, 1, "          地址码 : 20 ")) << grid();
}

class DeviceListPages : public DevicePages {
protected:
    void beforeStart() override
    {
        // Cameras 12 and 5 on the same Pelco-D line as camera 1; the list reads 1, 5, 12.
        ASSERT_EQ(addCameraRow(12, 12, 2400, "onvif", "pelcod"), "");
        ASSERT_EQ(addCameraRow(5, 5, 2400, "onvif", "pelcod"), "");
        ASSERT_EQ(moveCameraOneFirst(), "");
    }
};

TEST_F(DeviceListPages, ListConnectsByEnterAndDeleteNeedsConfirmationAndSparesCameras1To7)
{
    openPage(5, 3, "Device List");
    ASSERT_FALSE(HasFatalFailure());
    expectEntry("1/3", "1");
    EXPECT_TRUE(waitValue(11, kValueColumn, "PELCO-D")) << grid();
    EXPECT_TRUE(waitValue(13, kValueColumn, "2400")) << grid();
    deflect(JOY_DOWN);
    expectEntry("2/3", "5");
    deflect(JOY_RIGHT); // +5, at most the last
    expectEntry("3/3", "12");
    deflect(JOY_LEFT); // -5, at least the first
    expectEntry("1/3", "1");
    deflect(JOY_DOWN);
    expectEntry("2/3", "5");
    deflect(JOY_DOWN);
    expectEntry("3/3", "12");
    // Enter connects the entry shown; its control page follows.
    size_t logFrom = readFile(APP_LOG).size();
    press(KEY_ENTER);
    ASSERT_TRUE(waitForText(APP_LOG, "camera 12 connected (", 8000, logFrom)) << readFile(APP_LOG).substr(logFrom);
    ASSERT_TRUE(waitRow(4, "Camera      : 12")) << grid();
    usleep(300 * 1000);

    // The delete list: cameras 1..7 are refused after the confirmation.
    openDeleteList();
    ASSERT_FALSE(HasFatalFailure());
    expectEntry("1/3", "1");
    for (int entry = 1; entry <= 2; entry++) {
        SCOPED_TRACE(entry);
        press(KEY_ENTER);
        ASSERT_TRUE(waitRow(15, "Confirm delete?")) << grid();
        press(KEY_ENTER);
        expectPrompt("Can't delete camera 1-7");
        deflect(JOY_DOWN);
        expectEntry(entry == 1 ? "2/3" : "3/3", entry == 1 ? "5" : "12");
    }
    EXPECT_EQ(runSql(DEVICES_DB, "SELECT CHANNEL FROM VIDEO_CONFERENCE_DEVICES ORDER BY CHANNEL;"), "1\n5\n12\n");
    // Back on the confirmation keeps the camera.
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(15, "Confirm delete?")) << grid();
    press(KEY_BACK);
    waitPromptGone();
    EXPECT_EQ(runSql(DEVICES_DB, "SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES;"), "3\n");
    // Confirmed, the current camera 12 goes; the list shows the entry now last.
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(15, "Confirm delete?")) << grid();
    press(KEY_ENTER);
    expectEntry("2/2", "5");
    EXPECT_EQ(runSql(DEVICES_DB, "SELECT CHANNEL FROM VIDEO_CONFERENCE_DEVICES ORDER BY CHANNEL;"), "1\n5\n");
    // Camera 1 became the current camera before 12 went: leaving the menus connects it.
    press(KEY_BACK);
    ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();
    logFrom = readFile(APP_LOG).size();
    press(KEY_BACK);
    waitReconnected(logFrom);
}

class LongDeviceList : public DevicePages {
protected:
    void beforeStart() override
    {
        // Cameras 1 and 8..16: the list reads 1, 8, 9, .. 16.
        for (int channel = 16; channel >= 8; channel--) {
            ASSERT_EQ(addCameraRow(channel, 1, 9600, "visca tcp", "visca"), "");
        }
        ASSERT_EQ(moveCameraOneFirst(), "");
    }
};

TEST_F(LongDeviceList, StepsByFiveAndDeletingTheLastEntryShowsTheNewLast)
{
    openDeleteList();
    ASSERT_FALSE(HasFatalFailure());
    expectEntry("1/10", "1");
    deflect(JOY_UP); // nothing before the first
    deflect(JOY_RIGHT);
    expectEntry("6/10", "12");
    EXPECT_TRUE(waitValue(7, kValueColumn, "VISCA(TCP)     ")) << grid();
    deflect(JOY_DOWN);
    expectEntry("7/10", "13");
    deflect(JOY_DOWN);
    expectEntry("8/10", "14");
    deflect(JOY_RIGHT); // at most the last
    expectEntry("10/10", "16");
    deflect(JOY_DOWN); // nothing after the last
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(15, "Confirm delete?")) << grid();
    press(KEY_ENTER);
    expectEntry("9/9", "15");
    EXPECT_EQ(runSql(DEVICES_DB, "SELECT COUNT(*) FROM VIDEO_CONFERENCE_DEVICES WHERE CHANNEL = 16;"), "0\n");
    deflect(JOY_LEFT);
    expectEntry("4/9", "10");
    deflect(JOY_UP);
    expectEntry("3/9", "9");
    deflect(JOY_LEFT); // at least the first
    expectEntry("1/9", "1");
}

TEST_F(DevicePages, ListEmptiedFromOutsideAndEmptyListsDoNothingOnEnter)
{
    openPage(5, 3, "Device List");
    ASSERT_FALSE(HasFatalFailure());
    expectEntry("1/1", "1");
    // The cameras go and another request reloads the list, as a web page can while the entry shows.
    ASSERT_EQ(runSql(DEVICES_DB, "DELETE FROM VIDEO_CONFERENCE_DEVICES;"), "");
    {
        DisplaySystemEvent reload;
        ASSERT_EQ(reload.set(DISP_EV_RELOAD_DEVICE_LIST, nullptr, 0), 0);
        uint8_t *reply = reload.onAck(DISP_EV_HEADER_LEN);
        ASSERT_NE(reply, nullptr);
        EXPECT_FALSE(DisplaySystemEvent::isAckOk(reply)) << "an empty list is answered as a failure";
    }
    size_t logFrom = readFile(APP_LOG).size();
    std::string before = grid();
    press(KEY_ENTER);
    usleep(1000 * 1000);
    EXPECT_EQ(countOf(readFile(APP_LOG).substr(logFrom), "connected ("), 0u) << "nothing to connect";
    EXPECT_EQ(grid(), before);
    press(KEY_BACK);
    ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();
    ASSERT_TRUE(waitFor([&] { return cursorRow() == 3; })) << grid();

    toRow(5);
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(3, "Device List")) << grid();
    ASSERT_TRUE(waitRow(7, "No device saved or")) << grid();
    EXPECT_TRUE(waitRow(8, "device parameters are invalid")) << grid();
    std::string shown = grid();
    press(KEY_ENTER);
    deflect(JOY_DOWN);
    deflect(JOY_RIGHT);
    usleep(500 * 1000);
    EXPECT_EQ(grid(), shown);
    press(KEY_BACK);
    ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();

    ASSERT_TRUE(waitFor([&] { return cursorRow() == 3; })) << grid();
    toRow(5);
    deflect(JOY_LEFT);
    ASSERT_TRUE(waitValue(5, 31, "Delete ")) << grid();
    press(KEY_ENTER);
    ASSERT_TRUE(waitRow(3, "Delete Device")) << grid();
    ASSERT_TRUE(waitRow(7, "No device saved or")) << grid();
    press(KEY_ENTER);
    usleep(500 * 1000);
    EXPECT_EQ(row(15), kBlankRow) << "no confirmation for an empty list";
    press(KEY_BACK);
    ASSERT_TRUE(waitRow(2, "Keyboard Settings")) << grid();
}

} // namespace
