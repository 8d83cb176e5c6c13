// The software panel of the host build: lcdIoctl decodes the board driver's requests and draws what
// a "9340" panel would show into the panel file behind the descriptor (layout in LcdPanelFile.h):
// a 320x240 RGB565 framebuffer, the 15x40 text grid and a log of every request. Glyph cells are
// opaque (foreground on background), clipped at the panel's edges; text never wraps.
//
// Threads: requests from any thread; gPanelMutex serialises them within the process and guards the
// font cache, a lock on the file (flock) serialises them against readers in other processes.
#include "ui/LcdIoctl.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Utils.h"
#include "platform/lcd/LcdPanelFile.h"

namespace {

// Longest text a request reads: far past the 40 columns, so a missing terminator cannot run on.
const size_t LCD_TEXT_READ_MAX = 256;

struct FontCache {
    char path[LCD_PANEL_PATH_SIZE];
    bool loaded;
};

pthread_mutex_t gPanelMutex = PTHREAD_MUTEX_INITIALIZER;
// The fonts the driver holds, as the kernel would after a font request: the file is read once.
FontCache gAsciiCache;
uint8_t gAsciiFont[LCD_ASC16_SIZE];
FontCache gHzCache;
uint8_t gHzFont[LCD_HZK16_SIZE];

// Reads the first size bytes of a font file; 0 or an errno (EINVAL for a file shorter than size).
int readFont(const char *path, uint8_t *out, size_t size)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    size_t done = 0;
    int err = 0;
    while (done < size) {
        ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) {
            err = EINVAL;
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return err;
}

int loadFont(FontCache *cache, uint8_t *data, size_t size, const char *path)
{
    if (path[0] == '\0') {
        return EINVAL; // no font was set
    }
    if (cache->loaded && strcmp(cache->path, path) == 0) {
        return 0;
    }
    cache->loaded = false;
    int err = readFont(path, data, size);
    if (err != 0) {
        return err;
    }
    copyString(cache->path, path, sizeof(cache->path));
    cache->loaded = true;
    return 0;
}

// Maps the panel file behind fd, formatting it when it is not one yet.
LcdPanelFile *mapPanel(int fd, int *err)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *err = errno;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *err = ENOTTY;
        return nullptr;
    }
    bool fresh = false;
    if (st.st_size < static_cast<off_t>(sizeof(LcdPanelFile))) {
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(LcdPanelFile)) != 0) {
            *err = errno;
            return nullptr;
        }
        fresh = true;
    }
    void *map = mmap(nullptr, sizeof(LcdPanelFile), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        *err = errno;
        return nullptr;
    }
    LcdPanelFile *panel = static_cast<LcdPanelFile *>(map);
    if (fresh || memcmp(panel->magic, LCD_PANEL_MAGIC, sizeof(panel->magic)) != 0 ||
        panel->size != sizeof(LcdPanelFile)) {
        memset(panel, 0, sizeof(LcdPanelFile));
        memcpy(panel->magic, LCD_PANEL_MAGIC, sizeof(panel->magic));
        panel->size = sizeof(LcdPanelFile);
        copyString(panel->panelType, LCD_TYPE_9340, sizeof(panel->panelType));
        memset(panel->grid, LCD_PANEL_BLANK, sizeof(panel->grid));
    }
    return panel;
}

void clearPanel(LcdPanelFile *panel)
{
    memset(panel->frame, 0, sizeof(panel->frame));
    memset(panel->grid, LCD_PANEL_BLANK, sizeof(panel->grid));
}

// One glyph cell, opaque, clipped at the edges. bits: 16 pixel rows of width/8 bytes each.
void drawGlyph(LcdPanelFile *panel, long x0, long y0, int width, const uint8_t *bits, uint16_t fg, uint16_t bg)
{
    int bytesPerRow = width / 8;
    for (int y = 0; y < LCD_PANEL_CELL_HEIGHT; y++) {
        long py = y0 + y;
        if (py < 0 || py >= LCD_PANEL_HEIGHT) {
            continue;
        }
        for (int x = 0; x < width; x++) {
            long px = x0 + x;
            if (px < 0 || px >= LCD_PANEL_WIDTH) {
                continue;
            }
            bool on = (bits[y * bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
            panel->frame[py][px] = on ? fg : bg;
        }
    }
}

void setCell(LcdPanelFile *panel, long row, long column, char byte)
{
    if (row >= 1 && row <= LCD_PANEL_ROWS && column >= 1 && column <= LCD_PANEL_COLUMNS) {
        panel->grid[row - 1][column - 1] = byte;
    }
}

// Draws text from (row, column), both from 1: a byte pair of 0xA1.. is one GB2312 glyph over two
// cells, any other byte an ASCII glyph in one cell. Stops at the right edge.
void drawText(LcdPanelFile *panel, long row, long column, const char *text, size_t len, uint16_t fg, uint16_t bg)
{
    static const uint8_t blank[32] = {0};
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
    long y0 = (row - 1) * LCD_PANEL_CELL_HEIGHT;
    for (size_t i = 0; i < len && column <= LCD_PANEL_COLUMNS; i++) {
        long x0 = (column - 1) * LCD_PANEL_CELL_WIDTH;
        uint8_t hi = bytes[i];
        if (hi >= LCD_HZK16_FIRST && i + 1 < len && bytes[i + 1] >= LCD_HZK16_FIRST) {
            uint8_t lo = bytes[i + 1];
            const uint8_t *glyph = blank;
            if (hi <= LCD_HZK16_LAST_ROW && lo <= LCD_HZK16_LAST_CELL) {
                size_t index = static_cast<size_t>(hi - LCD_HZK16_FIRST) * LCD_HZK16_ROW_GLYPHS + (lo - LCD_HZK16_FIRST);
                glyph = gHzFont + index * 32;
            }
            drawGlyph(panel, x0, y0, 16, glyph, fg, bg);
            setCell(panel, row, column, static_cast<char>(hi));
            setCell(panel, row, column + 1, static_cast<char>(lo));
            column += 2;
            i++;
        } else {
            drawGlyph(panel, x0, y0, 8, gAsciiFont + static_cast<size_t>(hi) * 16, fg, bg);
            setCell(panel, row, column, static_cast<char>(hi));
            column += 1;
        }
    }
}

int drawRequest(LcdPanelFile *panel, const LcdTextArg *arg, LcdPanelLogEntry *entry)
{
    if (arg == nullptr || arg->text == nullptr) {
        return EFAULT;
    }
    entry->mode = arg->mode;
    entry->first = arg->first;
    entry->second = arg->second;
    entry->foreground = arg->foreground;
    entry->background = arg->background;
    size_t len = strnlen(arg->text, LCD_TEXT_READ_MAX);
    copyString(entry->text, arg->text, sizeof(entry->text));
    int err = loadFont(&gAsciiCache, gAsciiFont, sizeof(gAsciiFont), panel->asciiFontPath);
    if (err == 0) {
        err = loadFont(&gHzCache, gHzFont, sizeof(gHzFont), panel->gb2312FontPath);
    }
    if (err != 0) {
        return err;
    }
    // The colour panel takes (column, row) and colours; the monochrome ones (row, column), lit on dark.
    bool colour = strcmp(panel->panelType, LCD_TYPE_9340) == 0;
    long row = colour ? arg->second : arg->first;
    long column = colour ? arg->first : arg->second;
    uint16_t fg = colour ? static_cast<uint16_t>(arg->foreground) : LCD_COLOR_WHITE;
    uint16_t bg = colour ? static_cast<uint16_t>(arg->background) : LCD_COLOR_BLACK;
    if (row >= 1 && row <= LCD_PANEL_ROWS) {
        drawText(panel, row, column, arg->text, len, fg, bg);
    }
    return 0;
}

int fontRequest(LcdPanelFile *panel, const char *path, bool ascii, LcdPanelLogEntry *entry)
{
    if (path == nullptr) {
        return EFAULT;
    }
    copyString(entry->text, path, sizeof(entry->text));
    if (strnlen(path, LCD_PANEL_PATH_SIZE) >= LCD_PANEL_PATH_SIZE) {
        return ENAMETOOLONG;
    }
    int err = ascii ? loadFont(&gAsciiCache, gAsciiFont, sizeof(gAsciiFont), path)
                    : loadFont(&gHzCache, gHzFont, sizeof(gHzFont), path);
    if (err != 0) {
        return err;
    }
    copyString(ascii ? panel->asciiFontPath : panel->gb2312FontPath, path, LCD_PANEL_PATH_SIZE);
    return 0;
}

int handle(LcdPanelFile *panel, unsigned long request, void *arg, LcdPanelLogEntry *entry)
{
    switch (request) {
    case LCD_IOC_GET_TYPE:
        if (arg == nullptr) {
            return EFAULT;
        }
        copyString(static_cast<char *>(arg), panel->panelType, LCD_TYPE_TEXT_SIZE);
        copyString(entry->text, panel->panelType, sizeof(entry->text));
        return 0;
    case LCD_IOC_SET_ASCII_FONT:
        return fontRequest(panel, static_cast<const char *>(arg), true, entry);
    case LCD_IOC_SET_GB2312_FONT:
        return fontRequest(panel, static_cast<const char *>(arg), false, entry);
    case LCD_IOC_DRAW_STRING:
    case LCD_IOC_SHOW_STRING:
    case LCD_IOC_SHOW_CHINESE:
        return drawRequest(panel, static_cast<const LcdTextArg *>(arg), entry);
    case LCD_IOC_CLEAR:
    case LCD_IOC_CLEAR_BYTE:
    case LCD_IOC_CLEAR_NO_ARG:
        clearPanel(panel);
        return 0;
    default:
        return ENOTTY;
    }
}

} // namespace

int lcdIoctl(int fd, unsigned long request, void *arg)
{
    pthread_mutex_lock(&gPanelMutex);
    int err = 0;
    if (flock(fd, LOCK_EX) != 0) {
        err = errno;
    } else {
        LcdPanelFile *panel = mapPanel(fd, &err);
        if (panel != nullptr) {
            LcdPanelLogEntry entry;
            memset(&entry, 0, sizeof(entry));
            entry.request = static_cast<uint32_t>(request);
            entry.hasArg = arg != nullptr ? 1 : 0;
            err = handle(panel, request, arg, &entry);
            entry.result = err;
            entry.sequence = ++panel->requestCount;
            panel->log[(entry.sequence - 1) % LCD_PANEL_LOG_SIZE] = entry;
            munmap(panel, sizeof(LcdPanelFile));
        }
        flock(fd, LOCK_UN);
    }
    pthread_mutex_unlock(&gPanelMutex);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}
