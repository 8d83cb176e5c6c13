// The web-user file web.xml; see WebUserXml.h.
#include "store/WebUserXml.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <functional>
#include <memory>
#include <vector>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "store/PasswordHash.h"
#include "store/SettingsLock.h"
#include "store/XmlFile.h"

namespace {
// Must equal the size of the three text fields of UserRecord, since it bounds the copies out of
// them and back into them.
constexpr int kTextLen = 32;

// Frees the index alone; the nodes it points to belong to the tree.
struct XmlIndexDeleter {
    void operator()(mxml_index_t *index) const { mxmlIndexDelete(index); }
};
typedef std::unique_ptr<mxml_index_t, XmlIndexDeleter> XmlIndex;

// The parsed file and its userInfo element; userInfo is null (and the failure logged) when either is
// missing.
struct UserFile {
    // Owns every node reached from this struct, so userInfo and any item or leaf found through it
    // are valid only while tree lives.
    XmlTree tree;
    mxml_node_t *userInfo = nullptr;
};

UserFile loadUserFile(const char *path)
{
    UserFile file;
    file.tree = xmlLoadTree(path);
    if (!file.tree) {
        return file;
    }
    file.userInfo = xmlFindAnywhere(file.tree.get(), "userInfo");
    if (file.userInfo == nullptr) {
        LOG_ERR("mxmlFindElement userInfo fail");
    }
    return file;
}

// Accounts are the item children of userInfo that carry an id.
mxml_node_t *firstAccount(mxml_node_t *userInfo)
{
    // The null value accepts any id, and the descend mode looks at the direct children of userInfo
    // only, so an item nested deeper is not met.
    return mxmlFindElement(userInfo, userInfo, "item", "id", nullptr, MXML_DESCEND_FIRST);
}

mxml_node_t *nextAccount(mxml_node_t *item, mxml_node_t *userInfo)
{
    // Moves on among the siblings without entering item, so a walk started by firstAccount stays
    // on the level of the accounts.
    return mxmlFindElement(item, userInfo, "item", "id", nullptr, MXML_NO_DESCEND);
}

// Any of the three may be null. An account removed by xmlDelUser keeps its item but loses these
// leaves, so complete() is what makes listing, counting and modifying pass over it.
struct AccountLeaves {
    mxml_node_t *username;
    mxml_node_t *password;
    mxml_node_t *permission;
    bool complete() const { return username != nullptr && password != nullptr && permission != nullptr; }
};

AccountLeaves leavesOf(mxml_node_t *item)
{
    return {xmlFindChild(item, "username"), xmlFindChild(item, "password"), xmlFindChild(item, "permission")};
}

// The first account from start on, other than except, whose name is name; null when none.
mxml_node_t *accountNamed(mxml_node_t *start, mxml_node_t *userInfo, const char *name, mxml_node_t *except)
{
    for (mxml_node_t *item = start; item != nullptr; item = nextAccount(item, userInfo)) {
        if (item == except) {
            continue;
        }
        // An item without a name text is passed over, so the name of a deleted account is free for
        // a new one.
        const char *text = xmlLeafText(xmlFindChild(item, "username"));
        if (text != nullptr && strcmp(text, name) == 0) {
            return item;
        }
    }
    return nullptr;
}

// The account the login of name reaches: walking the accounts in file order, the first one named name
// with a password leaf whose stored text passes matches. Null when none does, and also, with *stopped
// set, when the walk meets an account whose name leaf has no text, where the login stops.
mxml_node_t *loginAccount(mxml_node_t *userInfo, const char *name, const std::function<bool(const char *)> &matches,
                          bool *stopped)
{
    *stopped = false;
    for (mxml_node_t *item = firstAccount(userInfo); item != nullptr; item = nextAccount(item, userInfo)) {
        mxml_node_t *nameLeaf = xmlFindChild(item, "username");
        if (nameLeaf == nullptr) {
            continue;
        }
        const char *text = xmlLeafText(nameLeaf);
        if (text == nullptr) {
            *stopped = true;
            return nullptr;
        }
        mxml_node_t *passwordLeaf = strcmp(text, name) == 0 ? xmlFindChild(item, "password") : nullptr;
        if (passwordLeaf == nullptr) {
            continue;
        }
        // An element without text is the empty password of an older file.
        const char *stored = xmlLeafText(passwordLeaf);
        if (matches(stored != nullptr ? stored : "")) {
            return item;
        }
    }
    return nullptr;
}

const char *leafOrEmpty(mxml_node_t *item, const char *leaf)
{
    const char *text = xmlLeafText(xmlFindChild(item, leaf));
    return text != nullptr ? text : "";
}

// Whether the file, once written, lets each of these accounts of the tree log in as the tree holds it:
// the login of its name reaches the account of the same id, stored password and permission. A damaged
// file can hold what a save writes back otherwise, or an account before them where the login stops.
bool accountsLogIn(const std::vector<mxml_node_t *> &items, mxml_node_t *back)
{
    mxml_node_t *backInfo = xmlFindAnywhere(back, "userInfo");
    for (mxml_node_t *item : items) {
        const char *stored = leafOrEmpty(item, "password");
        bool stopped = false;
        mxml_node_t *found = backInfo == nullptr ? nullptr
                                                 : loginAccount(backInfo, leafOrEmpty(item, "username"),
                                                                [stored](const char *t) { return strcmp(t, stored) == 0; },
                                                                &stopped);
        if (found == nullptr || strcmp(leafOrEmpty(found, "permission"), leafOrEmpty(item, "permission")) != 0 ||
            xmlReadDecimal(mxmlElementGetAttr(found, "id")) != xmlReadDecimal(mxmlElementGetAttr(item, "id"))) {
            return false;
        }
    }
    return true;
}

// The checks of a record to be stored, with their messages: 0, or -1.
int checkNewValues(const char *username, const char *password, const char *permission)
{
    // Emptiness is refused for the name only. An empty password goes on to the word check, since
    // in xmlModifyUser it means that the stored one stays.
    if (username[0] == '\0' || !xmlIsOneWord(username)) {
        LOG_ERR("username illegal");
        return -1;
    }
    if (!xmlIsOneWord(password)) {
        LOG_ERR("password illegal");
        return -1;
    }
    if (!isPermissionValid(permission)) {
        LOG_ERR("permission illegal");
        return -1;
    }
    return 0;
}

// The record's texts, each terminated within its field whatever the caller left in it.
struct RecordTexts {
    char username[kTextLen];
    char password[kTextLen];
    char permission[kTextLen];
    explicit RecordTexts(const UserRecord &r)
    {
        copyString(username, r.username, kTextLen);
        copyString(password, r.password, kTextLen);
        copyString(permission, r.permission, kTextLen);
    }
    // Wipes the copy of the plain password on every way out of the scope, early returns included.
    ~RecordTexts() { explicit_bzero(password, sizeof(password)); }
};

// The leaf is touched only once the hash exists, so a failed hash leaves the old value in place.
// Nonzero means failure.
int storeHash(mxml_node_t *leaf, const char *plain)
{
    char hash[PASSWORD_HASH_SIZE];
    if (hashPassword(plain, hash, sizeof(hash)) != 0) {
        LOG_ERR("hashPassword fail");
        return -1;
    }
    return xmlSetLeafText(leaf, hash);
}

// Loads the file for a change and collects its accounts by id (the caller holds the settings lock):
// false, with indexFailure logged when the accounts cannot be collected.
bool loadForChange(const char *path, const char *indexFailure, UserFile *file, XmlIndex *index)
{
    *file = loadUserFile(path);
    if (file->userInfo == nullptr) {
        return false;
    }
    // The index covers the whole subtree of userInfo, nested items too, which is why findById also
    // checks the parent. It holds pointers into the tree and must not be used once nodes have been
    // deleted.
    index->reset(mxmlIndexNew(file->userInfo, "item", "id"));
    if (!*index) {
        LOG_ERR("%s", indexFailure);
        return false;
    }
    return true;
}

// Saves the file; with changed, only when each of those accounts logs in from the saved text as it
// was set.
int saveUserFile(const char *path, const UserFile &file, const char *failure,
                 const std::vector<mxml_node_t *> &changed = {})
{
    XmlReadBack readBack = nullptr;
    if (!changed.empty()) {
        readBack = [&changed](mxml_node_t *back) { return accountsLogIn(changed, back); };
    }
    if (xmlSaveTree(path, file.tree.get(), userWhitespaceCb, readBack) != 0) {
        LOG_ERR("%s", failure);
        return -1;
    }
    return 0;
}

// The accounts that can reach the admin programs: whole, named, with the permission "admin".
int adminCount(mxml_node_t *userInfo)
{
    int admins = 0;
    for (mxml_node_t *item = firstAccount(userInfo); item != nullptr; item = nextAccount(item, userInfo)) {
        AccountLeaves leaves = leavesOf(item);
        const char *permission = leaves.complete() ? xmlLeafText(leaves.permission) : nullptr;
        if (xmlLeafText(leaves.username) != nullptr && permission != nullptr && strcmp(permission, "admin") == 0) {
            admins++;
        }
    }
    return admins;
}

// A change that would leave nobody able to manage the users is not stored: no web request could
// undo it.
bool keepsAnAdmin(mxml_node_t *userInfo)
{
    if (adminCount(userInfo) > 0) {
        return true;
    }
    LOG_ERR("no admin account would be left");
    return false;
}

// The account item with this id: a child of userInfo. An item of that id nested deeper (inside a leaf
// of a damaged file) is no account, and deleting the leaf it sits in would leave it dangling.
mxml_node_t *findById(mxml_index_t *index, mxml_node_t *userInfo, int id)
{
    // The longest int, -2147483648, takes 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", id);
    // mxmlIndexFind continues from its last hit; without the reset a second lookup could start
    // behind the item it wants.
    mxmlIndexReset(index);
    mxml_node_t *item;
    // The work is done in the condition: hits with this id are stepped through until one sits
    // directly under userInfo or none is left.
    while ((item = mxmlIndexFind(index, "item", text)) != nullptr && mxmlGetParent(item) != userInfo) {
    }
    if (item == nullptr) {
        LOG_ERR("no id %s", text);
    }
    return item;
}
} // namespace

bool isPermissionValid(const char *text)
{
    return text != nullptr && (strcmp(text, "admin") == 0 || strcmp(text, "guest") == 0);
}

int xmlVerifyUser(const char *path, UserRecord *user, bool wantPermission)
{
    if (path == nullptr || user == nullptr) {
        return -1;
    }
    RecordTexts given(*user);
    // Held from the load to the save of a rehash, like any writer of the file.
    MutexLockGuard guard(getSettingsLock());
    UserFile file = loadUserFile(path);
    if (file.userInfo == nullptr) {
        return -1;
    }
    if (firstAccount(file.userInfo) == nullptr) {
        LOG_ERR("mxmlFindElement item id fail");
        return -1;
    }
    bool stopped = false;
    mxml_node_t *match = loginAccount(
        file.userInfo, given.username, [&given](const char *stored) { return checkPassword(given.password, stored); },
        &stopped);
    if (stopped) {
        LOG_ERR("username = NULL");
        return -1;
    }
    if (match == nullptr) {
        return -1;
    }
    mxml_node_t *passwordLeaf = xmlFindChild(match, "password");
    if (wantPermission) {
        mxml_node_t *permissionLeaf = xmlFindChild(match, "permission");
        if (permissionLeaf == nullptr) {
            LOG_ERR("mxmlFindElement permission fail");
            return -1;
        }
        const char *permission = xmlLeafText(permissionLeaf);
        if (permission == nullptr) {
            LOG_ERR("permission = NULL");
            return -1;
        }
        copyString(user->permission, permission, kTextLen);
    }
    if (!isPasswordHash(xmlLeafText(passwordLeaf))) {
        if (storeHash(passwordLeaf, given.password) != 0 ||
            xmlSaveTree(path, file.tree.get(), userWhitespaceCb,
                        [match](mxml_node_t *back) { return accountsLogIn({match}, back); }) != 0) {
            LOG_ERR("password of %s not stored hashed", given.username);
        } else {
            LOG_INFO("password of %s stored hashed", given.username);
        }
    }
    return 0;
}

int xmlGetTotalUser(const char *path, int *count)
{
    if (count == nullptr) {
        return -1;
    }
    *count = 0;
    if (path == nullptr) {
        return -1;
    }
    UserFile file = loadUserFile(path);
    if (file.userInfo == nullptr) {
        return -1;
    }
    mxml_node_t *item = firstAccount(file.userInfo);
    if (item == nullptr) {
        LOG_ERR("mxmlFindElement item id fail");
        return -1;
    }
    // Counts by the same conditions that xmlGetUser fills by, so the result can size its array.
    // With three items of which one has lost its leaves, the count is 2.
    for (; item != nullptr; item = nextAccount(item, file.userInfo)) {
        AccountLeaves leaves = leavesOf(item);
        if (!leaves.complete()) {
            continue;
        }
        if (xmlLeafText(leaves.username) == nullptr) {
            LOG_ERR("username illegal");
            continue;
        }
        const char *permission = xmlLeafText(leaves.permission);
        if (permission == nullptr) {
            continue;
        }
        if (!isPermissionValid(permission)) {
            LOG_ERR("permission illegal");
            continue;
        }
        (*count)++;
    }
    return 0;
}

int xmlGetUser(const char *path, int count, UserRecord *out)
{
    if (path == nullptr || out == nullptr || count < 1) {
        return -1;
    }
    UserFile file = loadUserFile(path);
    if (file.userInfo == nullptr) {
        return -1;
    }
    mxml_node_t *item = firstAccount(file.userInfo);
    if (item == nullptr) {
        LOG_ERR("mxmlFindElement item id fail");
        return -1;
    }
    int filled = 0;
    // Stops at count records or at the last account, and 0 is returned either way. With count 5
    // and two valid accounts, out[0] and out[1] are written and the other three stay as the caller
    // left them, so the caller needs the number from xmlGetTotalUser.
    for (; item != nullptr && filled < count; item = nextAccount(item, file.userInfo)) {
        AccountLeaves leaves = leavesOf(item);
        if (!leaves.complete()) {
            continue;
        }
        const char *name = xmlLeafText(leaves.username);
        const char *permission = xmlLeafText(leaves.permission);
        if (name == nullptr || !isPermissionValid(permission)) {
            continue;
        }
        UserRecord &r = out[filled++];
        // Also keeps the password field empty: the stored hash is never copied out.
        memset(&r, 0, sizeof(r));
        r.id = xmlReadDecimal(mxmlElementGetAttr(item, "id"));
        copyString(r.username, name, kTextLen);
        copyString(r.permission, permission, kTextLen);
    }
    return 0;
}

bool xmlHasLoginAdmin(const char *path)
{
    if (path == nullptr) {
        return false;
    }
    UserFile file = loadUserFile(path);
    if (file.userInfo == nullptr) {
        return false;
    }
    for (mxml_node_t *item = firstAccount(file.userInfo); item != nullptr; item = nextAccount(item, file.userInfo)) {
        AccountLeaves leaves = leavesOf(item);
        const char *name = leaves.complete() ? xmlLeafText(leaves.username) : nullptr;
        const char *permission = name != nullptr ? xmlLeafText(leaves.permission) : nullptr;
        if (permission == nullptr || strcmp(permission, "admin") != 0) {
            continue;
        }
        const char *stored = leafOrEmpty(item, "password");
        // What a web login can send: a name before the first colon of the credentials, and both
        // within the fields of the login record.
        if (strlen(name) >= kTextLen || strchr(name, ':') != nullptr ||
            (!isPasswordHash(stored) && strlen(stored) >= kTextLen)) {
            continue;
        }
        bool stopped = false;
        mxml_node_t *found = loginAccount(
            file.userInfo, name, [stored](const char *t) { return strcmp(t, stored) == 0; }, &stopped);
        if (found == item) {
            return true;
        }
    }
    return false;
}

bool isUserExist(mxml_node_t *item, mxml_node_t *userInfo, const char *name)
{
    // A null argument answers "exists", so a caller that adds on false adds nothing.
    if (item == nullptr || userInfo == nullptr || name == nullptr) {
        return true;
    }
    // The search begins at item, so accounts in front of it are not seen; pass the first account
    // to cover them all.
    return accountNamed(item, userInfo, name, nullptr) != nullptr;
}

int xmlAddUser(const char *path, int count, const UserRecord *users)
{
    if (path == nullptr || users == nullptr || count < 1) {
        return -1;
    }
    MutexLockGuard guard(getSettingsLock());
    UserFile file;
    XmlIndex index;
    if (!loadForChange(path, "mxmlFindElement item id fail", &file, &index)) {
        return -1;
    }
    // Above every id in the file: a deleted account's id, or one beyond a gap, is never given again.
    int highest = 0;
    mxmlIndexReset(index.get());
    while (mxml_node_t *item = mxmlIndexEnum(index.get())) {
        int id = xmlReadDecimal(mxmlElementGetAttr(item, "id"));
        highest = id > highest ? id : highest;
    }
    std::vector<mxml_node_t *> added;
    for (int i = 0; i < count; i++) {
        RecordTexts r(users[i]);
        if (checkNewValues(r.username, r.password, r.permission) != 0) {
            return -1;
        }
        mxml_node_t *first = firstAccount(file.userInfo);
        if (first == nullptr) {
            LOG_ERR("mxmlFindElement item id fail");
            return -1;
        }
        if (isUserExist(first, file.userInfo, r.username)) {
            LOG_ERR("User already exists");
            return XML_ERR_USER_EXISTS;
        }
        if (highest == INT_MAX) {
            LOG_ERR("no free id");
            return -1;
        }
        char id[16];
        snprintf(id, sizeof(id), "%d", ++highest);
        mxml_node_t *item = mxmlNewElement(file.userInfo, "item");
        if (item == nullptr) {
            return -1;
        }
        mxmlElementSetAttr(item, "id", id);
        mxml_node_t *passwordLeaf = nullptr;
        if (xmlAppendLeaf(item, "username", r.username) == nullptr ||
            (passwordLeaf = mxmlNewElement(item, "password")) == nullptr || storeHash(passwordLeaf, r.password) != 0 ||
            xmlAppendLeaf(item, "permission", r.permission) == nullptr) {
            return -1;
        }
        added.push_back(item);
    }
    return saveUserFile(path, file, "fopen fail", added);
}

int xmlModifyUser(const char *path, int count, const UserRecord *users)
{
    if (path == nullptr || users == nullptr || count < 1) {
        return -1;
    }
    MutexLockGuard guard(getSettingsLock());
    UserFile file;
    XmlIndex index;
    if (!loadForChange(path, "mxmlIndexNew item id fail", &file, &index)) {
        return -1;
    }
    std::vector<mxml_node_t *> changed;
    for (int i = 0; i < count; i++) {
        mxml_node_t *item = findById(index.get(), file.userInfo, users[i].id);
        if (item == nullptr) {
            continue;
        }
        AccountLeaves leaves = leavesOf(item);
        if (!leaves.complete()) {
            continue;
        }
        RecordTexts r(users[i]);
        if (checkNewValues(r.username, r.password, r.permission) != 0) {
            return -1;
        }
        if (accountNamed(firstAccount(file.userInfo), file.userInfo, r.username, item) != nullptr) {
            LOG_ERR("User already exists");
            return XML_ERR_USER_EXISTS;
        }
        if (xmlSetLeafText(leaves.username, r.username) != 0 ||
            (r.password[0] != '\0' && storeHash(leaves.password, r.password) != 0) ||
            xmlSetLeafText(leaves.permission, r.permission) != 0) {
            return -1;
        }
        if (std::find(changed.begin(), changed.end(), item) == changed.end()) {
            changed.push_back(item);
        }
    }
    if (!keepsAnAdmin(file.userInfo)) {
        return -1;
    }
    return saveUserFile(path, file, "fopen error", changed);
}

int xmlDelUser(const char *path, int count, const int *ids)
{
    if (path == nullptr || ids == nullptr || count < 1) {
        return -1;
    }
    MutexLockGuard guard(getSettingsLock());
    UserFile file;
    XmlIndex index;
    if (!loadForChange(path, "mxmlIndexNew item id fail", &file, &index)) {
        return -1;
    }
    // Every account is looked up before any leaf goes: the index holds every item of the file, and
    // a lookup must not meet one that a deleted leaf took with it.
    std::vector<mxml_node_t *> items;
    for (int i = 0; i < count; i++) {
        // Account 1 is the one that adding and the login of a fresh unit rely on.
        if (ids[i] <= 1) {
            continue;
        }
        mxml_node_t *item = findById(index.get(), file.userInfo, ids[i]);
        if (item != nullptr && std::find(items.begin(), items.end(), item) == items.end()) {
            items.push_back(item);
        }
    }
    index.reset();
    for (mxml_node_t *item : items) {
        for (const char *name : {"username", "password", "permission"}) {
            if (mxml_node_t *leaf = xmlFindChild(item, name)) {
                mxmlDelete(leaf);
            }
        }
    }
    if (!items.empty() && !keepsAnAdmin(file.userInfo)) {
        return -1;
    }
    return saveUserFile(path, file, "Fopen error!");
}

// Gives web.xml one tag per line for its groups: userInfo is indented by one tab, item by two and
// the leaves by three. Elements with other names get no white space.
const char *userWhitespaceCb(mxml_node_t *node, int where)
{
    const char *name = mxmlGetElement(node);
    if (name == nullptr) {
        return nullptr;
    }
    if (strcmp(name, "content") == 0) {
        return (where == MXML_WS_BEFORE_OPEN || where == MXML_WS_AFTER_OPEN) ? "\n" : nullptr;
    }
    const char *indent = nullptr;
    if (strcmp(name, "userInfo") == 0) {
        indent = "\t";
    } else if (strcmp(name, "item") == 0) {
        indent = "\t\t";
    } else if (strcmp(name, "username") == 0 || strcmp(name, "password") == 0 || strcmp(name, "permission") == 0) {
        // A leaf needs an indent only before its opening tag; one before the closing tag would
        // come to stand behind its text.
        if (where == MXML_WS_BEFORE_OPEN) {
            return "\t\t\t";
        }
        return xmlLeafLineEnd(node, where);
    } else {
        return nullptr;
    }
    // For userInfo and item, the indent goes in front of the opening and the closing tag and a
    // line break follows each of them.
    return (where == MXML_WS_BEFORE_OPEN || where == MXML_WS_BEFORE_CLOSE) ? indent : "\n";
}
