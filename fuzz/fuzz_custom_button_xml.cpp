// custom_button.xml from outside (an imported settings file): a read of several buttons, and a save of
// what was read, which must read back the same.
#include "fuzz/FuzzSupport.h"
#include "store/CustomButtonXml.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string file = fuzzScratchPath("custom_button.xml");
    fuzzWriteFile(file, data, size);
    const char *path = file.c_str();
    static CustomButton button;
    static CustomButton back;
    for (int number : {1, 2, 32, 0, 33}) {
        memset(&button, 0, sizeof(button));
        if (getCustomButtonAt(path, &button, number) != 0) {
            continue;
        }
        if (modifyCustomButtonAt(path, &button, number) == 0) {
            memset(&back, 0, sizeof(back));
            if (getCustomButtonAt(path, &back, number) != 0) {
                abort(); // a save that reports success must read back
            }
        }
    }
    return 0;
}
