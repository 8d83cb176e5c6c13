// Replay driver of the fuzz targets in the g++ builds: runs LLVMFuzzerTestOneInput once on every file
// of the directories (or files) named on the command line, so the seed corpus and the inputs of
// earlier findings stay tests where libFuzzer is not available.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

bool readWhole(const std::string &path, std::vector<uint8_t> *out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        out->insert(out->end(), buf, buf + n);
    }
    fclose(f);
    return true;
}

// Files below path, recursively, in name order so a failure is reproducible.
void collect(const std::string &path, std::vector<std::string> *files)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        files->push_back(path);
        return;
    }
    struct dirent **names = nullptr;
    int n = scandir(path.c_str(), &names, nullptr, alphasort);
    for (int i = 0; i < n; i++) {
        std::string name = names[i]->d_name;
        free(names[i]);
        if (name != "." && name != "..") {
            collect(path + "/" + name, files);
        }
    }
    free(names);
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        collect(argv[i], &files);
    }
    if (files.empty()) {
        fprintf(stderr, "no inputs\n");
        return 1;
    }
    std::vector<uint8_t> data;
    for (const std::string &file : files) {
        if (!readWhole(file, &data)) {
            fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}
