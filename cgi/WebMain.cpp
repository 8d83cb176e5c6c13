// Entry of every CGI program: the form is read before the program's own code runs, and nothing is
// sent to the controller for a user who is not allowed to ask.
#include "cgi/CgiCommon.h"
#include "cgi/WebForm.h"

int main()
{
    if (webFormRead() != 0) {
        printHttpStatus(500, "Error reading form data", nullptr, "");
        return 0;
    }
    if (webAuthorize(cgiProgramAccess()) != 0)
        return 0;
    cgiMain();
    return 0;
}
