// The upgrade package installer at the unit's own paths, inside platform/sandbox: the package from the
// upload directory lands in /mnt/mtd/oem/update and the keypad image's directory is made.
#include "store/PackageUpgrade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/Paths.h"
#include "tests/camera/SandboxOnly.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/store/UpgradePackageBuilder.h"

using namespace storetest;

TEST(PackageUpgradeSandbox, PackageFromTheUploadDirectoryIsStagedOnTheFlash)
{
    REQUIRE_SANDBOX();
    removeTree(PATH_MCU_DIR);
    ASSERT_FALSE(fileExists(PATH_MCU_DIR));
    ASSERT_EQ(mkdir(PATH_UPLOAD_DIR, 0755), 0);
    UpgradePackageBuilder b;
    int keypad = b.addDir("mcu\\");
    const std::string image = patternData(9000, 7);
    b.addFile(keypad, "keyboard.bin", image);
    b.addModel();
    const std::string package = PATH_UPLOAD_DIR "/package.bin";
    ASSERT_TRUE(writeFile(package, b.bytes()));

    ASSERT_EQ(packageUpgrade(package.c_str(), UPGRADE_PRODUCT_ID), 0);
    EXPECT_EQ(readFile(UPDATE_DIR UPGRADE_STATUS_FILE), "success\n");
    EXPECT_TRUE(readFile(PATH_UPDATE_DIR "/mcu/keyboard.bin") == image);
    EXPECT_EQ(listDirectory(PATH_UPDATE_DIR), "file html mcu model upgradeStatus");
    struct stat st;
    ASSERT_EQ(stat(PATH_MCU_DIR, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(listDirectory(PATH_MCU_DIR), "");
}
