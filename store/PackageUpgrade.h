// Installer of uploaded upgrade packages: checks the package's tags, layout and model file, unpacks
// every file it lists into the staging tree and writes the status file last, as the sign of a whole run.
// Applying the staged tree is the platform's job at the next start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Paths.h"

#define UPDATE_DIR PATH_UPDATE_DIR "/"
// Written into the staging root after a complete run; holds "success" and a newline.
#define UPGRADE_STATUS_FILE "upgradeStatus"
// The product identifier the web handler passes.
#define UPGRADE_PRODUCT_ID "K7_KELVARINE"
// The model file's text that marks a package as ours.
#define UPGRADE_MODEL_TEXT "ZENTAK"

enum {
    UPGRADE_HEADER_SIZE = 23216,
    UPGRADE_MAX_DIRS = 20,
    UPGRADE_MAX_FILES = 512,
    UPGRADE_NAME_SIZE = 32,
    UPGRADE_FILE_ENTRY_SIZE = 44,
};

// The package file: this header at offset 0, then the file data where the entries say. Every integer
// is 32-bit little-endian signed. The installer reads the header field by field from the bytes; the
// struct is its parsed form and mirrors the file layout.
struct UpgradePackageFileEntry {
    int32_t dirIndex;              // index into dirs of the file's directory
    char name[UPGRADE_NAME_SIZE];  // zero-terminated
    int32_t offset;                // from the start of the package
    int32_t size;
};
static_assert(sizeof(UpgradePackageFileEntry) == UPGRADE_FILE_ENTRY_SIZE, "file entry is 44 bytes");
static_assert(offsetof(UpgradePackageFileEntry, offset) == 36, "offset at 36");

struct UpgradePackageHeader {
    char fileFlag[4];  // "updf"
    char subFlag[4];   // "upda"
    char reserved[32];
    int32_t dirCount;
    // Paths below the staging root, parts separated by '\', zero-terminated; entry 0 is the root.
    char dirs[UPGRADE_MAX_DIRS][UPGRADE_NAME_SIZE];
    int32_t fileCount;
    UpgradePackageFileEntry files[UPGRADE_MAX_FILES];
};
static_assert(sizeof(UpgradePackageHeader) == UPGRADE_HEADER_SIZE, "package header is 23216 bytes");
static_assert(offsetof(UpgradePackageHeader, dirCount) == 40, "dirCount at 40");
static_assert(offsetof(UpgradePackageHeader, fileCount) == 684, "fileCount at 684");
static_assert(offsetof(UpgradePackageHeader, files) == 688, "files at 688");

// Installs the package at packagePath into UPDATE_DIR, making PATH_MCU_DIR for a keypad image. 0 when
// every listed file is staged and the status file written. -1 for a NULL argument, an unreadable
// package, bad tags, a missing or wrong model file, or a header that does not hold together (counts,
// indices, data outside the file, names that would leave the staging tree): then nothing is written.
// -1 also when writing fails on the way: then the staging tree is removed, so no status file is left.
// productId is only checked for NULL. Blocks for the whole copy; callers run it on a thread of its own,
// one at a time, after emptying the staging tree.
int packageUpgrade(const char *packagePath, const char *productId);

// The same with the staging root and the keypad image directory given, for tests.
int packageUpgradeInto(const char *packagePath, const char *productId, const char *updateDir, const char *mcuDir);
