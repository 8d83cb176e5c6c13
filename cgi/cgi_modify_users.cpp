// cgi_modify_users: changes the web users of a JSON list.
#include <cjson/cJSON.h>
#include <cstdlib>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// The largest request the controller reads holds this many user records.
#define CGI_USERS_PER_REQUEST 408

int cgiMain()
{
    cJSON *body = readJsonBody();
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(body, "data");
    int n = cJSON_IsArray(data) ? cJSON_GetArraySize(data) : 0;
    if (n > CGI_USERS_PER_REQUEST)
        n = CGI_USERS_PER_REQUEST;
    UserRecord *users = n > 0 ? static_cast<UserRecord *>(calloc(static_cast<size_t>(n), sizeof(UserRecord))) : nullptr;
    if (users == nullptr) {
        cJSON_Delete(body);
        printHttpResult(WEB_RESULT_FAIL);
        return 0;
    }
    int i = 0;
    const cJSON *element = nullptr;
    cJSON_ArrayForEach(element, data)
    {
        if (i == n)
            break;
        UserRecord *u = &users[i++];
        int id = 0;
        if (jsonGetInt(element, "id", &id) && id > 0)
            u->id = id;
        // An absent password goes out empty: the controller keeps the stored one.
        jsonGetString(element, "username", u->username, sizeof(u->username));
        jsonGetString(element, "password", u->password, sizeof(u->password));
        jsonGetString(element, "permission", u->permission, sizeof(u->permission));
    }
    cJSON_Delete(body);
    int r = cgiRequest(CGI_MSG_MODIFY_USERS, users, n * static_cast<int>(sizeof(UserRecord)));
    explicit_bzero(users, static_cast<size_t>(n) * sizeof(UserRecord));
    free(users);
    printHttpResult(r);
    return 0;
}
