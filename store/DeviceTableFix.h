// Migration of the video-conference device table at start-up: columns that older device files lack
// are appended with their defaults. Statements name their columns, so appended columns read right.
#pragma once

#include <sqlite3.h>

// Opens path (an existing file only) and runs the fixers below in order, ignoring their results. 0, or
// -1 for a null path or a file that cannot be opened. Running it again changes nothing.
int fixTable(const char *path);

// Each adds its column to VIDEO_CONFERENCE_DEVICES when the table lacks it. 0 or -1.
int fixTablePanSpeed(sqlite3 *db);   // PAN_SPEED INTEGER DEFAULT 24
int fixTableTiltSpeed(sqlite3 *db);  // TILT_SPEED INTEGER DEFAULT 20
int fixTableZoomSpeed(sqlite3 *db);  // ZOOM_SPEED INTEGER DEFAULT 7
int fixTablecustomnum(sqlite3 *db);  // CUSTOM_NUM INTEGER DEFAULT 0
int fixTableEditDevType(sqlite3 *db); // EDIT_DEV_TYPE TEXT DEFAULT 'netType'
// FOCUS_SPEED INTEGER DEFAULT 7; no focus speed is stored per camera, so fixTable does not run it.
int fixTableFocusSpeed(sqlite3 *db);
