// web.xml from outside (an imported settings file): the login, the account listing, and the account
// writers on whatever the file holds.
#include "fuzz/FuzzSupport.h"
#include "store/WebUserXml.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

namespace {
// Strings are copied without a length check, so each argument must fit its field with the
// terminator.
UserRecord makeUser(int id, const char *name, const char *password, const char *permission)
{
    UserRecord user;
    memset(&user, 0, sizeof(user));
    user.id = id;
    strcpy(user.username, name);
    strcpy(user.password, password);
    strcpy(user.permission, permission);
    return user;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The path is made once, but the file is rewritten for each input, so account edits from one
    // run don't reach the next.
    static const std::string file = fuzzScratchPath("web.xml");
    fuzzWriteFile(file, data, size);
    const char *path = file.c_str();
    UserRecord login = makeUser(0, "admin", "admin", "");
    xmlVerifyUser(path, &login, true);
    int count = 0;
    if (xmlGetTotalUser(path, &count) == 0) {
        if (count < 0) {
            abort();
        }
        // Caps the listing at the array's size: a count of 200 gives 64, and 0 skips the loop.
        int room = count < 64 ? count : 64;
        UserRecord users[64];
        // Records the listing leaves unfilled stay zero and so pass the password check below.
        memset(users, 0, sizeof(users));
        xmlGetUser(path, room, users);
        for (int i = 0; i < room; i++) {
            if (users[i].password[0] != '\0') {
                abort(); // no stored password or hash is ever handed back
            }
        }
    }
    UserRecord added = makeUser(0, "fuzzuser", "secret1", "guest");
    if (xmlAddUser(path, 1, &added) == 0) {
        // Permission starts empty, so "guest" can only come from the login that follows the add.
        UserRecord check = makeUser(0, "fuzzuser", "secret1", "");
        if (xmlVerifyUser(path, &check, true) != 0 || strcmp(check.permission, "guest") != 0) {
            abort();
        }
    }
    UserRecord changed = makeUser(2, "renamed", "secret2", "admin");
    // Results are ignored from here on, since the input may hold no user 2 or 3.
    xmlModifyUser(path, 1, &changed);
    int ids[] = {2, 3};
    xmlDelUser(path, 2, ids);
    return 0;
}
