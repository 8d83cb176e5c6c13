// Upgrade packages from the browser: the whole installer on the uploaded bytes, into a staging tree of
// its own. Whatever it refuses leaves nothing staged; nothing lands beside the staging tree.
#include "fuzz/FuzzSupport.h"
#include "store/PackageUpgrade.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

namespace {

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return remove(path);
}

void removeTree(const std::string &path)
{
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The names in dir other than ., .. and the two allowed ones; -1 when it cannot be read.
int countOthers(const std::string &dir, const char *allowed1, const char *allowed2)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        return -1;
    }
    int n = 0;
    while (struct dirent *e = readdir(d)) {
        const char *name = e->d_name;
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && strcmp(name, allowed1) != 0 &&
            strcmp(name, allowed2) != 0) {
            n++;
        }
    }
    closedir(d);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // scratch/pkg, scratch/box/{update,mcu}: the box holds exactly what the installer may write.
    static const std::string package = fuzzScratchPath("pkg");
    static const std::string box = fuzzScratchPath("box");
    static const std::string update = box + "/update";
    static const std::string mcu = box + "/mcu";
    removeTree(box);
    mkdir(box.c_str(), 0755);
    mkdir(update.c_str(), 0755);
    fuzzWriteFile(package, data, size);
    int rc = packageUpgradeInto(package.c_str(), UPGRADE_PRODUCT_ID, update.c_str(), mcu.c_str());
    if (countOthers(fuzzScratchDir(), "pkg", "box") != 0 || countOthers(box, "update", "mcu") != 0) {
        abort(); // a file written beside the staging tree
    }
    if (rc != 0 && countOthers(update, "", "") > 0) {
        abort(); // a refused package left something staged
    }
    return 0;
}
