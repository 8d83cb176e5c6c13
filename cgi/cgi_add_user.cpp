// cgi_add_user: adds one web user from a JSON body.
#include <cjson/cJSON.h>
#include <cstring>

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Fills one zeroed record from the JSON body and sends it. All three fields must be read; if the
// body or a field is missing, nothing is sent and the answer is WEB_RESULT_FAIL.
int cgiMain()
{
    cJSON *body = readJsonBody();
    UserRecord user;
    memset(&user, 0, sizeof(user));
    bool ok = body != nullptr && jsonGetString(body, "username", user.username, sizeof(user.username)) &&
              jsonGetString(body, "password", user.password, sizeof(user.password)) &&
              jsonGetString(body, "permission", user.permission, sizeof(user.permission));
    cJSON_Delete(body);
    int r = ok ? cgiRequest(CGI_MSG_ADD_USER, &user, sizeof(user)) : WEB_RESULT_FAIL;
    // Wipes the password from the stack whether or not the request was sent.
    explicit_bzero(&user, sizeof(user));
    printHttpResult(r);
    return 0;
}
