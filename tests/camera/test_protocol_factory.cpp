// The protocol interface's base behaviour, the parameter block's wire image and its float clamp.
#include "camera/ProtocolFactory.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Pins down the shared pieces that the camera protocols build on: the refusing defaults of the
// base class, the command lock, the byte layout of the parameter block and the clamp for float
// arguments. The tests are independent and share no state. The layout test fills fields with
// recognisable values, copies the block to bytes and reads them back at fixed offsets, so moving,
// resizing or reordering a field fails here.
TEST(ProtocolFactoryBase, AnswersFailAndZero)
{
    ProtocolFactory base;
    CtrlParam param;
    memset(&param, 0, sizeof(param));
    EXPECT_EQ(base.init(), -1);
    EXPECT_EQ(base.deinit(), -1);
    base.setViscaResponse(1);
    for (int cmd : {static_cast<int>(CTRL_PTZ_UP), static_cast<int>(CTRL_IMAGE_FOCUS_AUTO), static_cast<int>(CTRL_MENU_ON),
                    static_cast<int>(CTRL_OTHER_SET_ADDRESS), 0, 999}) {
        EXPECT_EQ(base.ptzCtrl(cmd, &param), CTRL_RESULT_FAIL);
        // Null and a real block alternate between the four calls, so the base must refuse without
        // reading the parameters.
        EXPECT_EQ(base.imageCtrl(cmd, nullptr), CTRL_RESULT_FAIL);
        EXPECT_EQ(base.menuCtrl(cmd, &param), CTRL_RESULT_FAIL);
        EXPECT_EQ(base.otherCtrl(cmd, nullptr), CTRL_RESULT_FAIL);
    }
    EXPECT_EQ(base.isPresetTourSupported(), 0);
    EXPECT_EQ(base.isPatternSupported(), 0);
    EXPECT_EQ(base.isAuxCommandSupported(), 0);
    EXPECT_EQ(base.getCapabilityWord(), 0);
    EXPECT_EQ(base.getMaxPresetTourNumber(), 0);
    EXPECT_EQ(base.getMaxPresetNumber(), 0);
    EXPECT_EQ(base.getMaxStayTime(), 0);
    EXPECT_EQ(base.getMinStayTime(), 0);
    EXPECT_EQ(base.getWbMode(), 0);
    EXPECT_EQ(base.getAeMode(), 0);
}

TEST(CommandLockGuard, SecondTakerIsRefused)
{
    pthread_rwlock_t lock;
    pthread_rwlock_init(&lock, nullptr);
    {
        CommandLockGuard first(&lock);
        EXPECT_TRUE(first.held());
        // The same thread asks again while the first guard holds the lock. The guard has to answer
        // at once, since waiting here would never end.
        CommandLockGuard second(&lock);
        EXPECT_FALSE(second.held());
    }
    // Leaving the block released the lock, and the refused guard did not upset it, so a new taker
    // succeeds.
    CommandLockGuard again(&lock);
    EXPECT_TRUE(again.held());
    // A null lock is accepted and simply counts as not held.
    CommandLockGuard none(nullptr);
    EXPECT_FALSE(none.held());
    pthread_rwlock_destroy(&lock);
}

// Reads four bytes lowest first, whatever the host's byte order: 04 03 02 01 gives 0x01020304. The
// casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow an int.
uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The block crosses the display-event socket as these exact bytes.
TEST(CtrlParamImage, LittleEndianAtTheFixedOffsets)
{
    CtrlParam p;
    // Clears the padding too, so every byte of the image is defined.
    memset(&p, 0, sizeof(p));
    p.address = 3;
    p.presetSpeed = 0x18;
    // Four different bytes, so a swapped order cannot pass unnoticed.
    p.preset = 0x01020304;
    p.tour = 5;
    p.pattern = 16;
    p.panSpeed = 1.5f;
    p.tiltSpeed = -2.0f;
    p.pelcoTour.tour = 2;
    p.pelcoTour.count = 32;
    p.pelcoTour.points[31].speed = 0x3F;
    p.onvifTour.spotNum = 7;
    p.onvifTour.spots[31].stayTime = 0x0102030405060708LL;
    p.onvifTour.spots[31].speed = 0.5f;
    strcpy(p.onvifTour.spots[31].presetToken, "12");
    p.result = INQ_WB_ATW;
    uint8_t img[sizeof(CtrlParam)];
    memcpy(img, &p, sizeof(img));
    EXPECT_EQ(img[0], 3);
    EXPECT_EQ(img[1], 0x18);
    EXPECT_EQ(le32(img + 4), 0x01020304u);
    EXPECT_EQ(le32(img + 8), 5u);
    EXPECT_EQ(le32(img + 12), 16u);
    EXPECT_EQ(le32(img + 16), 0x3FC00000u); // 1.5f
    EXPECT_EQ(le32(img + 20), 0xC0000000u); // -2.0f
    EXPECT_EQ(le32(img + 32), 2u);
    EXPECT_EQ(le32(img + 36), 32u);
    // The last of 32 points: 8 bytes of tour header, 12 per point, speed at 8 within it. 32 + 8 +
    // 32 * 12 = 424, which is where the next tour starts.
    EXPECT_EQ(le32(img + 32 + 8 + 31 * 12 + 8), 0x3Fu);
    EXPECT_EQ(le32(img + 424 + 4), 7u);
    // The last of 32 spots of 48 bytes, after a 72-byte header. It starts at 1984 and ends at
    // 2032, the offset of the result.
    const uint8_t *spot = img + 424 + 72 + 31 * 48;
    EXPECT_EQ(le32(spot), 0x05060708u);
    EXPECT_EQ(le32(spot + 4), 0x01020304u);
    EXPECT_EQ(le32(spot + 8), 0x3F000000u); // 0.5f
    EXPECT_STREQ(reinterpret_cast<const char *>(spot + 12), "12");
    EXPECT_EQ(le32(img + 2032), static_cast<uint32_t>(INQ_WB_ATW));
    EXPECT_EQ(le32(img + 2036), 0u);
}

TEST(CtrlParamImage, SetInquiryResult)
{
    CtrlParam p;
    memset(&p, 0, sizeof(p));
    setInquiryResult(&p, INQ_MENU_ON);
    EXPECT_EQ(p.result, INQ_MENU_ON);
    setInquiryResult(nullptr, INQ_MENU_ON); // nothing to write, nothing breaks
}

TEST(ClampCtrlFloat, Table)
{
    const struct {
        float in, limit, out;
    } cases[] = {
        {30.0f, 63.0f, 30.0f}, {12.7f, 63.0f, 12.7f}, {-5.0f, 63.0f, 0.0f},        {NAN, 63.0f, 0.0f},
        {-NAN, 24.0f, 0.0f},   {1e10f, 63.0f, 63.0f}, {INFINITY, 7.0f, 7.0f},      {-INFINITY, 7.0f, 0.0f},
        {63.0f, 63.0f, 63.0f}, {0.25f, 1.0f, 0.25f},  {1.0000001f, 1.0f, 1.0f},     {-0.0f, 1.0f, 0.0f},
    };
    for (const auto &c : cases) {
        // Exact comparison is right, as the result is the input, the limit or zero. It treats -0
        // and 0 as equal, so the sign of a zero is not checked.
        EXPECT_EQ(clampCtrlFloat(c.in, c.limit), c.out) << c.in;
    }
}

} // namespace
