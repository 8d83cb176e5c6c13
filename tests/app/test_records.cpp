// Camera and settings records: layout of the wire images and the default set-up.
#include "store/DeviceInfo.h"
#include "store/SettingsRecords.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "common/Utils.h"

// The values come from the constructor alone. Other tests depend on this when they build a record
// and change only a field or two.
TEST(DeviceInfo, FreshRecordHasTheDefaults)
{
    DeviceInfo d;
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.channel, 1);
    EXPECT_EQ(d.domainType, DOMAIN_TYPE_IP);
    EXPECT_EQ(d.ctrlPort, 1259);
    EXPECT_EQ(d.rtspPort, 554);
    EXPECT_EQ(d.address, 1);
    EXPECT_EQ(d.baudrate, 9600);
    EXPECT_EQ(d.networkProtocol, PROTOCOL_VISCA_UDP);
    EXPECT_EQ(d.analogProtocol, PROTOCOL_VISCA);
    EXPECT_STREQ(d.ip, "192.168.5.170");
    EXPECT_STREQ(d.ctrlUsername, "admin");
    EXPECT_STREQ(d.ctrlPassword, DEFAULT_CAMERA_PASSWORD);
    EXPECT_STREQ(d.rtspUsername, "");
    EXPECT_STREQ(d.rtspPassword, "");
    EXPECT_STREQ(d.rtspUrl, "");
    EXPECT_EQ(d.panSpeed, 0);
    EXPECT_EQ(d.tiltSpeed, 0);
    EXPECT_EQ(d.zoomSpeed, 0);
    EXPECT_EQ(d.customNum, 0);
    EXPECT_EQ(d.editDevType, 0);
}

// Every field set here differs from its default, so a kept value and a reset one cannot be
// confused. The id, the speeds, the custom button and the edited device type survive, while
// channel 42 goes back to 1, port 80 to 1259 and the URL to an empty text.
TEST(DeviceInfo, ResetKeepsIdSpeedsAndCustomButton)
{
    DeviceInfo d;
    d.id = 7;
    d.panSpeed = 10;
    d.tiltSpeed = 11;
    d.zoomSpeed = 3;
    d.customNum = 5;
    d.editDevType = EDIT_DEV_TYPE_ANALOG;
    d.channel = 42;
    d.ctrlPort = 80;
    strcpy(d.rtspUrl, "rtsp://x");
    setDefaultDeviceInfo(&d);
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(d.panSpeed, 10);
    EXPECT_EQ(d.tiltSpeed, 11);
    EXPECT_EQ(d.zoomSpeed, 3);
    EXPECT_EQ(d.customNum, 5);
    EXPECT_EQ(d.editDevType, EDIT_DEV_TYPE_ANALOG);
    EXPECT_EQ(d.channel, 1);
    EXPECT_EQ(d.ctrlPort, 1259);
    EXPECT_STREQ(d.rtspUrl, "");
}

TEST(Records, SettingsLayout)
{
    SysSetting s;
    DisableFunc f;
    memset(&s, 0, sizeof(s));
    // Five different values, so that two switches in swapped order would show up after the copy.
    f.disableTilt = 1;
    f.disablePan = 2;
    f.disablejoystickZoom = 3;
    f.disableknobZoom = 4;
    f.disableFocus = 5;
    // The disable switches of SysSetting are a DisableFunc image, tilt first.
    memcpy(&s.disableTilt, &f, sizeof(f));
    EXPECT_EQ(s.disableTilt, 1);
    EXPECT_EQ(s.disablePan, 2);
    EXPECT_EQ(s.disableFocus, 5);

    NetworkInfo n;
    memset(&n, 0, sizeof(n));
    strcpy(n.mac, "00:84:12:23:34:45");
    // The address has 17 characters, six pairs and five colons. Together with the terminator it
    // fills the field exactly, which fixes the field at 18 bytes.
    EXPECT_EQ(strlen(n.mac), sizeof(n.mac) - 1);
}

TEST(Records, LongTextsKeepTheirFieldsTerminated)
{
    // The bounded copy every writer of these fields uses: a text of the field's width minus one fills
    // it; a longer one is cut there. Nothing is written past the field.
    DeviceInfo d;
    // The guard gives the check of the byte behind a field somewhere valid to read, even for a
    // field at the very end of the version record.
    struct {
        SysVersion v;
        char guard; // the byte after the record's last field
    } held;
    // The pattern is neither the letter 'a' nor a zero, so a stray character or a stray terminator
    // would both change it.
    memset(&held, 0x55, sizeof(held));
    SysVersion &v = held.v;
    // The width is the whole field including the terminator, so at most width minus one characters
    // are kept. A 40-character version therefore ends at 31 in its 32-byte field.
    const struct {
        const char *label;
        char *field;
        int width;
        size_t length;
        size_t kept;
    } cases[] = {
        {"ip of 63 characters", d.ip, sizeof(d.ip), 63, 63},
        {"ip of 64 characters", d.ip, sizeof(d.ip), 64, 63},
        {"serial number of 64 characters", v.serialnumber, sizeof(v.serialnumber), 64, 63},
        {"serial number of 100 characters", v.serialnumber, sizeof(v.serialnumber), 100, 63},
        {"version of 40 characters", v.version, sizeof(v.version), 40, 31},
    };
    for (const auto &c : cases) {
        std::string text(c.length, 'a');
        // Taken before the copy and compared after it. The ip rows write the same field in turn,
        // so the value is read anew for each row.
        char after = c.field[c.width];
        copyString(c.field, text.c_str(), c.width);
        EXPECT_EQ(strlen(c.field), c.kept) << c.label;
        EXPECT_EQ(c.field[c.kept], '\0') << c.label;
        EXPECT_EQ(c.field[c.width], after) << c.label << ": the next field is untouched";
    }
}
