// Log line formatting; see Log.h.
#include "common/Log.h"

#include <cstdio>
#include <cstring>

// Formats the message into a 1024-byte stack buffer, so text past 1023 characters is cut, then
// strips trailing line ends and prints it in colour. A formatting error prints nothing.
void logPrint(int level, const char *file, const char *func, int line, const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    if (n < 0) {
        return;
    }
    size_t len = strlen(text);
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r')) {
        text[--len] = '\0';
    }
    const char *colour = (level == LOG_LEVEL_ERR) ? "\033[31m" : "\033[33m";
    fprintf(stdout, "%s[%s-%s:%d] %s\033[0m\n", colour, file, func, line, text);
}
