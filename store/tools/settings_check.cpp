// settings_check NAME FILE: whether FILE would serve the unit as its settings file NAME (config.xml,
// mac.xml, web.xml, custom_button.xml, devices.db), read by the unit's own readers. The configuration
// import runs it on every file of a backup before it replaces anything. Exit status 0 when the file is
// fit; 1 with one line saying why on standard error (the readers' own lines go to standard output, as
// in the application log); 2 for a wrong call.
#include <cstdio>
#include <string>

#include "store/SettingsCheck.h"
#include "store/ShippedDeviceSchema.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: settings_check NAME FILE\n");
        return 2;
    }
    std::string why;
    bool fit = checkSettingsFile(argv[1], argv[2], kShippedDeviceSchema, &why);
    fflush(stdout);
    if (!fit) {
        fprintf(stderr, "settings_check: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
