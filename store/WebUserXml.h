// The web-user file web.xml: content/userInfo holds one item per account, in the order they were added,
// each with the attribute id and the leaves username, password and permission ("admin" or "guest").
// A deleted account keeps its item and id with no leaves. Passwords are stored as salted hashes
// (PasswordHash.h); a plain value of an older file is replaced by its hash at its first good login.
// No function hands a stored password or hash back. Writers replace the file atomically under the
// settings lock; the file itself comes with the system and is never created here.
#pragma once

#include <mxml.h>

#include "store/SettingsRecords.h"
#include "store/XmlResult.h"

// True for exactly "admin" or "guest".
bool isPermissionValid(const char *text);

// The login: 0 when an account has the record's username and password (both compared exactly), and
// then, with wantPermission, the account's permission in the record's permission; -1 for no match or
// any failure. The password of the record is never changed. A plain stored password that matches is
// replaced by its hash (a failure to store that is logged and does not fail the login).
int xmlVerifyUser(const char *path, UserRecord *user, bool wantPermission);

// The number of valid accounts (three leaves, a name, a valid permission). *count is 0 first. 0 or -1.
int xmlGetTotalUser(const char *path, int *count);

// Up to count valid accounts in file order into out (id, username, permission; password always empty).
// Records beyond the accounts found are left as they were. 0 or -1.
int xmlGetUser(const char *path, int count, UserRecord *out);

// True when a web login can reach an account with the admin permission: its name and password fit
// what a login sends, and the login of that name, walking the accounts in file order, neither stops
// before it (an account without a name) nor ends at another account first.
bool xmlHasLoginAdmin(const char *path);

// True when item or one of the following accounts of userInfo has the username name; also true when
// any argument is null, so that a caller in doubt never adds a second account of one name.
bool isUserExist(mxml_node_t *item, mxml_node_t *userInfo, const char *name);

// Appends count accounts with new ids (the highest id of the file plus one, and so on; the records'
// own ids are not used). A name or password with blanks or control characters, an empty name or a
// permission other than "admin" or "guest" fails the call (-1), a name already taken, in the file or
// earlier in the call, gives XML_ERR_USER_EXISTS; either way nothing of the call is stored. So is a call
// whose saved file would not let each new account log in (a damaged file where the login stops at an
// account without a name, or that a save writes back otherwise): -1. 0 on success.
int xmlAddUser(const char *path, int count, const UserRecord *users);

// Changes the name, password and permission of the accounts with the records' ids; an id without an
// account, or of a deleted one, is passed over. An empty password keeps the stored one (the web pages
// never see it to send it back); clearing a password is a delete and an add. The same refusals as for
// adding, and XML_ERR_USER_EXISTS when a record renames its account to another account's name; a
// refused record leaves the file unchanged. A change that would leave no account with the admin
// permission, or after which a changed account would not log in as set, is refused too. 0 or -1.
int xmlModifyUser(const char *path, int count, const UserRecord *users);

// Deletes the accounts with these ids (their leaves; the item and its id stay), never id 1 or below;
// an id without an account is passed over. A delete that would leave no account with the admin
// permission is refused. 0 or -1.
int xmlDelUser(const char *path, int count, const int *ids);

// Save whitespace callback of web.xml.
const char *userWhitespaceCb(mxml_node_t *node, int where);
