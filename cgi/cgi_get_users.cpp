// cgi_get_users: the web users as JSON.
#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Fetches the user records into one buffer, copies them row by row into a JSON document and prints
// it, or prints the result code when no list comes back.
int cgiMain()
{
    size_t got = 0;
    int r = WEB_RESULT_FAIL;
    UserRecord *users = static_cast<UserRecord *>(cgiFetchAll(CGI_MSG_GET_USERS, nullptr, 0, &got, &r));
    if (users == nullptr) {
        printHttpResult(r);
        return 0;
    }
    cJSON *doc = cJSON_CreateObject();
    cJSON_AddStringToObject(doc, "result", "0");
    cJSON *data = cJSON_AddArrayToObject(doc, "data");
    // got is in bytes, and a missing array skips the loop.
    for (size_t i = 0; data != nullptr && i < got / sizeof(UserRecord); i++) {
        cJSON *row = cJSON_CreateObject();
        cJSON_AddNumberToObject(row, "id", users[i].id);
        jsonAddField(row, "username", users[i].username, sizeof(users[i].username));
        jsonAddField(row, "password", users[i].password, sizeof(users[i].password));
        jsonAddField(row, "permission", users[i].permission, sizeof(users[i].permission));
        cJSON_AddItemToArray(data, row);
    }
    // The records contain passwords, so all the fetched bytes are overwritten before the memory is
    // released.
    explicit_bzero(users, got);
    free(users);
    printJsonDocument(doc);
    cJSON_Delete(doc);
    return 0;
}
