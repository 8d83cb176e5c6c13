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

// Guards the log file on standard output (the unit's own log on the flash) from a flood: a line that
// comes again at once is not written again, its repeats are counted and written as one line, "[log]
// last line repeated N times", when another line comes or the run of repeats ends; and lines that
// would take the file beyond bytes are not written but counted, the count written before the next
// line that fits ("[log] N lines not written: the log was full"). Unguarded (0, the default), every
// line is written as it comes.
void logGuardFile(long long bytes);

// Called once a second by the owner of the log file: writes the count of a run of repeats that has
// ended (none came since the last call), after which the line is written whole if it comes again.
// The number of lines not written for the bound since the
// last call.
unsigned long logTick();

// Writes the count of repeats not written yet, as before the end of the process or of the file.
void logFlushRepeats();

// The output is a new file: its first line is written whole even when it repeats the last one.
void logRestart();

#define LOG_ERR(fmt, ...) logPrint(LOG_LEVEL_ERR, PTZ_LOG_FILE, __func__, __LINE__, fmt, ##__VA_ARGS__)
#define LOG_INFO(fmt, ...) logPrint(LOG_LEVEL_INFO, PTZ_LOG_FILE, __func__, __LINE__, fmt, ##__VA_ARGS__)
