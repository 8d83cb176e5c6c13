// Shared status: initial values, the sound rule, list handling, bounded texts and concurrent use.
#include "status/SysStatus.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

// Pins what a reader gets from a status that nobody has filled yet. The items and the focus mode
// start at fixed non-zero numbers, and the last preset starts at -1, which keeps it distinct from
// preset 0.
TEST(SysStatus, InitialValues)
{
    SysStatus s;
    EXPECT_EQ(s.getPage(), 0);
    EXPECT_EQ(s.getConnectStatus(), CONNECT_STATUS_NONE);
    EXPECT_EQ(s.getNetworkStatus(), 0);
    EXPECT_EQ(s.getColorGainItem(), 1);
    EXPECT_EQ(s.getSpeedItem(), 4);
    EXPECT_EQ(s.getExposureItem(), 9);
    EXPECT_EQ(s.getFocusMode(), 11);
    EXPECT_EQ(s.getMatrixMode(), MATRIX_MODE_NORMAL);
    EXPECT_EQ(s.getLastPreset(), -1);
    EXPECT_EQ(s.getMaxTourIndex(), 0);
    EXPECT_EQ(s.getTourSpeed(), 0.0f);
    char text[64];
    s.getSoftwareVersion(text, sizeof(text));
    EXPECT_STREQ(text, "");
    s.getNetIp(text, sizeof(text));
    EXPECT_STREQ(text, "");
    // Every other text of a new status is empty too.
    void (SysStatus::*const texts[])(char *, int) = {
        &SysStatus::getHardwareVersion, &SysStatus::getWebVersion, &SysStatus::getNetMask,
        &SysStatus::getNetGateway,      &SysStatus::getNetMac,     &SysStatus::getCurrentIp,
        &SysStatus::getUpgradeFile,
    };
    // The getters share one signature, so member pointers let a single check serve them all. The
    // buffer is filled with 'x' first: a getter that returned without writing a terminator would
    // not pass as an empty text.
    for (auto getter : texts) {
        memset(text, 'x', sizeof(text));
        (s.*getter)(text, sizeof(text));
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(s.getDeviceIndex(), 0);
    EXPECT_EQ(s.getMaxTourPresets(), 0);
    EXPECT_EQ(s.getMinStayTime(), 0);
    EXPECT_EQ(s.getMaxStayTime(), 0);
    EXPECT_FALSE(s.isBusy());
}

// Anything other than SOUND_ON counts as off, including numbers that are no sound setting at all,
// such as 7 and -1.
TEST(SysStatus, SoundOnOnlyForSoundOn)
{
    SysStatus s;
    const struct {
        int sound;
        int on;
    } cases[] = {{SOUND_ON, 1}, {SOUND_OFF, 0}, {7, 0}, {-1, 0}};
    for (const auto &c : cases) {
        s.setSound(c.sound);
        EXPECT_EQ(s.isSoundOn(), c.on) << "sound " << c.sound;
    }
}

// Follows the ownership of a camera list. The caller allocates the block with malloc and hands it
// over through setDeviceList, whereas copyDeviceList returns a separate block that the caller must
// free.
TEST(SysStatus, DeviceListSwapResetAndCopy)
{
    SysStatus s;
    s.resetDeviceList();
    // The second reset finds no list any more and must lead to the same state: index 1 and count
    // 0. A new status starts with index 0 instead.
    s.resetDeviceList();
    EXPECT_EQ(s.getDeviceIndex(), 1);
    EXPECT_EQ(s.getDeviceCount(), 0);

    DeviceInfo *list = static_cast<DeviceInfo *>(malloc(3 * sizeof(DeviceInfo)));
    for (int i = 0; i < 3; i++) {
        // Builds the record in the raw memory from malloc before its channel is set.
        new (&list[i]) DeviceInfo();
        list[i].channel = 10 + i;
    }
    s.setDeviceList(list, 3);
    EXPECT_EQ(s.getDeviceCount(), 3);
    DeviceInfo one;
    // Positions count from 0, so 2 is the last of three records and carries channel 10 + 2 = 12.
    // Both 3 and -1 lie outside and give -1.
    ASSERT_EQ(s.getDeviceAt(2, &one), 0);
    EXPECT_EQ(one.channel, 12);
    EXPECT_EQ(s.getDeviceAt(3, &one), -1);
    EXPECT_EQ(s.getDeviceAt(-1, &one), -1);

    DeviceInfo *copy = nullptr;
    ASSERT_EQ(s.copyDeviceList(&copy), 3);
    s.resetDeviceList(); // the copy stays valid after the status frees its list
    EXPECT_EQ(copy[1].channel, 11);
    free(copy);
    // An empty list gives a count of 0 and also sets the pointer to null, which replaces the
    // address freed just above.
    EXPECT_EQ(s.copyDeviceList(&copy), 0);
    EXPECT_EQ(copy, nullptr);
}

// Two limits apply one after the other. The status keeps 255 of the 300 characters, and the getter
// then cuts to the caller's buffer, so 8 bytes receive 7 characters and the terminator.
TEST(SysStatus, UpgradeFileIsBounded)
{
    SysStatus s;
    std::string longName(300, 'a');
    s.setUpgradeFile(longName.c_str());
    char out[400];
    s.getUpgradeFile(out, sizeof(out));
    EXPECT_EQ(strlen(out), 255u);
    char small[8];
    s.getUpgradeFile(small, sizeof(small));
    EXPECT_STREQ(small, "aaaaaaa");
}

TEST(SysStatus, DisableFuncTouchesOnlyTheFiveSwitches)
{
    SysStatus s;
    SysSetting setting;
    memset(&setting, 0, sizeof(setting));
    setting.panSpeedGrade = 24;
    setting.joystickbuttom = true;
    setting.invertPan = true;
    s.setSysSetting(&setting);
    // The values are given by position: tilt, pan, joystick zoom, knob zoom, focus. Being all
    // different, they reveal a switch stored in its neighbour's place.
    DisableFunc f = {1, 2, 3, 4, 5};
    s.setDisableFunc(f);
    EXPECT_EQ(s.getDisableTilt(), 1);
    EXPECT_EQ(s.getDisablePan(), 2);
    EXPECT_EQ(s.getDisablejoystickZoom(), 3);
    EXPECT_EQ(s.getDisableknobZoom(), 4);
    EXPECT_EQ(s.getDisableFocus(), 5);
    EXPECT_EQ(s.getPanSpeedGrade(), 24);
    EXPECT_TRUE(s.getJoystickbuttom());
    EXPECT_TRUE(s.getInvertPan());
    EXPECT_FALSE(s.getInvertTilt());
}

TEST(SysStatus, RecordsAreCopiedWholeUnderConcurrentWriters)
{
    // A reader never sees half of one record and half of another.
    SysStatus s;
    // In each of the two records the channel, the address and the last digit of the ip are the
    // same number. A mixture of both records would break that agreement.
    DeviceInfo a;
    DeviceInfo b;
    a.channel = 1;
    a.address = 1;
    strcpy(a.ip, "10.0.0.1");
    b.channel = 2;
    b.address = 2;
    strcpy(b.ip, "10.0.0.2");
    s.setCurrentDevice(&a);
    // Atomic because the writer thread reads it while this thread sets it; with a plain bool that
    // would be a data race.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; i++) {
            // Alternates the records, a on odd rounds and b on even ones, so the stored value
            // keeps changing under the reader.
            s.setCurrentDevice((i & 1) ? &a : &b);
        }
    });
    bool consistent = true;
    for (int i = 0; i < 20000; i++) {
        DeviceInfo d;
        s.getCurrentDevice(&d);
        char ip[64];
        // Derives the ip that belongs to the channel just read: channel 2 must come with 10.0.0.2.
        snprintf(ip, sizeof(ip), "10.0.0.%d", d.channel);
        // One mismatch keeps the result false for the rest of the loop, so a single check after
        // the join is enough.
        consistent = consistent && d.address == d.channel && strcmp(d.ip, ip) == 0;
    }
    // Has to come before the join, which would otherwise wait for a loop that does not end. The
    // join in turn must happen before the records and the status, which the thread uses by
    // reference, go out of scope.
    stop = true;
    writer.join();
    EXPECT_TRUE(consistent);
}
