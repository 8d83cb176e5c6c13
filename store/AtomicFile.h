// Replacing a settings file so that a power cut or a full flash never leaves it half written: the new
// contents go to a temporary file in the same directory, which is synced and renamed over the old one.
// The temporary's name is the file's own with ".tmp-XXXXXX" after it, so that what a cut-short write left
// is known by its name alone.
#pragma once

#include <cstdio>

// Writes the whole new contents to fp; 0 on success, anything else fails the replacement.
typedef int (*FileContentWriter)(FILE *fp, void *arg);

// Replaces path by what write produces: temporary file beside it (with the old file's permissions),
// flush, fsync, close, rename over path, fsync of the directory. 0 when path holds the new contents;
// -1 when any step failed, with the old file byte for byte as it was and no temporary file left; -1
// also when only the final directory sync failed (the new contents are in place but may not survive a
// power cut), so that the caller never takes an unsure write for a sure one.
int replaceFileAtomically(const char *path, FileContentWriter write, void *arg);

// fsync of a directory, so that the entries made or renamed in it survive a power cut. 0, or -1 (logged);
// a file system that cannot sync directories counts as synced.
int syncDirectory(const char *dir);

// Removes the temporary files that replacements of path cut short by a power cut or a crash left beside
// it: the regular files named path + ".tmp-" and six letters or digits. path itself and every other name
// stay. The caller keeps writers of path out meanwhile. The number of files removed, or -1 when the
// directory cannot be read.
int removeInterruptedWrites(const char *path);
