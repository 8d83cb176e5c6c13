// Whether a settings file that comes from outside (a configuration import) would serve the unit: each
// file is read by the unit's own readers, as start-up and the web requests read it, with the repair that
// start-up applies done on a private copy first, so the file itself is never changed. A file that only
// passes a generic well-formedness test can still be one the controller refuses at every start.
#pragma once

#include <string>

// The settings files an import may hold, by their names in /mnt/mtd/param/config.
// config.xml:        the network section and every keyboard setting read, after the start-up repair
//                    that adds the switches of older files.
// mac.xml:           the MAC read, a unicast and non-zero address.
// web.xml:           the accounts read, at least one of them with the admin permission.
// custom_button.xml: every button up to the file's totalButton read.
// devices.db:        checkDeviceDatabase with shippedSchemaSql.
// True when the file is fit; else false with why in *why (one line, no file name).
bool checkSettingsFile(const char *name, const char *path, const char *shippedSchemaSql, std::string *why);

// The device database: intact; after fixTable on a copy, exactly the tables of shippedSchemaSql (the SQL
// the unit ships its database from) with their columns in order, types, keys and defaults, and nothing
// more (no constraint, index, trigger, view or table of its own); at most DEVICE_DB_MAX_ROWS rows per
// table; every row read by the store of its table and DEVICE_TYPE with that store's record check, every
// text within its record field, every channel 1..256; and the whole camera list read as the controller
// reads it.
enum { DEVICE_DB_MAX_ROWS = 512 };
bool checkDeviceDatabase(const char *path, const char *shippedSchemaSql, std::string *why);
