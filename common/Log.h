// Log macros of ptz_keyboard: every line goes to standard output (the application log) as
// "[file-function:line] text", red for errors and yellow for information.
#pragma once

#include <cstdarg>

#ifdef __FILE_NAME__
#define PTZ_LOG_FILE __FILE_NAME__
#else
#define PTZ_LOG_FILE __FILE__
#endif

enum LogLevel { LOG_LEVEL_ERR = 0, LOG_LEVEL_INFO = 1 };

// Formats one line and writes it with a single stdio call, so lines of different threads never mix.
// A trailing "\r\n" of the text is folded into the line's own end.
void logPrint(int level, const char *file, const char *func, int line, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));

#define LOG_ERR(fmt, ...) logPrint(LOG_LEVEL_ERR, PTZ_LOG_FILE, __func__, __LINE__, fmt, ##__VA_ARGS__)
#define LOG_INFO(fmt, ...) logPrint(LOG_LEVEL_INFO, PTZ_LOG_FILE, __func__, __LINE__, fmt, ##__VA_ARGS__)
