// Makes upgrade package files for the installer's tests: valid ones from a list of directories and
// files, hostile ones by patching the bytes afterwards. The layout is written out here on its own,
// not taken from the installer's header, so that a layout fault there cannot hide in a shared table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace storetest {

class UpgradePackageBuilder {
public:
    // Byte positions in the package.
    static const size_t kHeaderSize = 23216;
    static const size_t kDirCountAt = 40;
    static const size_t kFileCountAt = 684;
    static size_t dirAt(int index) { return 44 + static_cast<size_t>(index) * 32; }
    static size_t fileAt(int index) { return 688 + static_cast<size_t>(index) * 44; }
    static size_t fileNameAt(int index) { return fileAt(index) + 4; }
    static size_t fileOffsetAt(int index) { return fileAt(index) + 36; }
    static size_t fileSizeAt(int index) { return fileAt(index) + 40; }

    // Tags "updf" and "upda"; directory entry 0 (the staging root) with an empty text.
    UpgradePackageBuilder();

    // A directory text as stored, '\' between parts; 32 bytes leave no terminator. Its index.
    int addDir(const std::string &text);
    // A file entry in directory dirIndex; its data follows the header in the order of the calls.
    void addFile(int dirIndex, const std::string &name, const std::string &data);
    // The directory "model\" (once) and the model file in it holding text.
    void addModel(const std::string &text = "ZENTAK");
    void setRootText(const std::string &text) { mDirs[0] = text; }

    // The whole package: the header, then every file's data.
    std::string bytes() const;

private:
    struct File {
        int dirIndex;
        std::string name;
        std::string data;
    };
    std::vector<std::string> mDirs;
    std::vector<File> mFiles;
    int mModelDir = -1;
};

// Little-endian 32-bit value and raw bytes into a package.
void putInt(std::string &package, size_t at, int32_t value);
void putBytes(std::string &package, size_t at, const std::string &bytes);
// Bytes of n pseudo-random values from seed, the same on every run.
std::string patternData(size_t n, uint32_t seed);

} // namespace storetest
