// Upgrade package builder of the tests; see UpgradePackageBuilder.h.
#include "tests/store/UpgradePackageBuilder.h"

#include <gtest/gtest.h>

namespace storetest {

// Collects directory texts and file entries and lays them out as one package string when bytes()
// is called. The header has a fixed size with both tables at fixed positions, and file data is
// appended behind it, so each offset is known only as the data goes in. putInt and putBytes
// overwrite in place and also serve for patching a finished package.
UpgradePackageBuilder::UpgradePackageBuilder() : mDirs{""} {}

int UpgradePackageBuilder::addDir(const std::string &text)
{
    EXPECT_LE(text.size(), 32u);
    mDirs.push_back(text);
    return static_cast<int>(mDirs.size()) - 1;
}

void UpgradePackageBuilder::addFile(int dirIndex, const std::string &name, const std::string &data)
{
    EXPECT_LE(name.size(), 32u);
    mFiles.push_back(File{dirIndex, name, data});
}

void UpgradePackageBuilder::addModel(const std::string &text)
{
    if (mModelDir < 0) {
        mModelDir = addDir("model\\");
    }
    addFile(mModelDir, "model", text);
}

std::string UpgradePackageBuilder::bytes() const
{
    std::string out(kHeaderSize, '\0');
    putBytes(out, 0, "updf");
    putBytes(out, 4, "upda");
    putInt(out, kDirCountAt, static_cast<int32_t>(mDirs.size()));
    // 20 entries fill the table exactly: 44 + 20 * 32 = 684, where the file count sits. The count
    // above still gives the full number.
    for (size_t i = 0; i < mDirs.size() && i < 20; i++) {
        putBytes(out, dirAt(static_cast<int>(i)), mDirs[i]);
    }
    putInt(out, kFileCountAt, static_cast<int32_t>(mFiles.size()));
    // Likewise 688 + 512 * 44 = 23216, the header size.
    for (size_t i = 0; i < mFiles.size() && i < 512; i++) {
        int index = static_cast<int>(i);
        putInt(out, fileAt(index), mFiles[i].dirIndex);
        putBytes(out, fileNameAt(index), mFiles[i].name);
        // The current length is where this file's data will start; the first file gets 23216.
        putInt(out, fileOffsetAt(index), static_cast<int32_t>(out.size()));
        putInt(out, fileSizeAt(index), static_cast<int32_t>(mFiles[i].data.size()));
        out += mFiles[i].data;
    }
    return out;
}

void putInt(std::string &package, size_t at, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) {
        package[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
}

void putBytes(std::string &package, size_t at, const std::string &bytes)
{
    package.replace(at, bytes.size(), bytes);
}

std::string patternData(size_t n, uint32_t seed)
{
    std::string out(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte, as the low bits of such a generator repeat after short periods.
        out[i] = static_cast<char>(x >> 24);
    }
    return out;
}

} // namespace storetest
