// The version files; see VersionXml.h.
#include "store/VersionXml.h"

#include <cstring>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "store/SettingsLock.h"
#include "store/XmlFile.h"

namespace {
// The order is relied on by index: xmlGetSysVersion copies entries 0 to 3 into the matching
// fields, and xmlModifySysVersion writes entries 0 to 2 only, which keeps the serial number out of
// its reach.
constexpr const char *kLeaves[] = {"version", "hardwareVersion", "webVersion", "serialnumber"};

// Turns a missing text into "", so that strcmp and copyString are never handed a null pointer.
const char *textOrEmpty(mxml_node_t *leaf)
{
    const char *text = xmlLeafText(leaf);
    return text != nullptr ? text : "";
}

mxml_node_t *findContent(mxml_node_t *tree)
{
    mxml_node_t *content = xmlFindAnywhere(tree, "content");
    if (content == nullptr) {
        LOG_ERR("content fail");
    }
    return content;
}

// Whether the file, once written, gives back every version leaf as the tree holds it.
bool leavesReadBack(mxml_node_t *tree, mxml_node_t *back)
{
    for (const char *leaf : kLeaves) {
        mxml_node_t *mine = xmlFindAnywhere(tree, leaf);
        mxml_node_t *read = xmlFindAnywhere(back, leaf);
        if ((mine == nullptr) != (read == nullptr) ||
            (mine != nullptr && strcmp(textOrEmpty(mine), textOrEmpty(read)) != 0)) {
            return false;
        }
    }
    return true;
}

int saveVersionTree(const char *path, mxml_node_t *tree)
{
    if (xmlSaveTree(path, tree, versionWhitespaceCb, [tree](mxml_node_t *back) { return leavesReadBack(tree, back); }) !=
        0) {
        LOG_ERR("fopen fail");
        return XML_ERR_FAIL;
    }
    return 0;
}

bool isLeafName(const char *name)
{
    for (const char *leaf : kLeaves) {
        if (strcmp(name, leaf) == 0) {
            return true;
        }
    }
    return false;
}
} // namespace

int xmlGetSysVersion(const char *path, SysVersion *out)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    if (out == nullptr) {
        return -1;
    }
    // Cleared before the load, so a caller that goes on after a failure finds empty texts and not
    // leftovers.
    memset(out, 0, sizeof(*out));
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *content = findContent(tree.get());
    if (content == nullptr) {
        return XML_ERR_FAIL;
    }
    // A unit that never had its serial number set reads "none"; only a write stores the leaf.
    if (xmlFindAnywhere(content, "serialnumber") == nullptr && xmlAppendLeaf(content, "serialnumber", "none") == nullptr) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *leaves[4];
    // All four leaves are found before the first copy, so a file that lacks one yields an empty
    // record, never a half-filled one.
    for (int i = 0; i < 4; i++) {
        leaves[i] = xmlFindAnywhere(tree.get(), kLeaves[i]);
        if (leaves[i] == nullptr) {
            LOG_ERR("mxmlFindElement version fail");
            return XML_ERR_FAIL;
        }
    }
    copyString(out->version, textOrEmpty(leaves[0]), sizeof(out->version));
    copyString(out->hardwareVersion, textOrEmpty(leaves[1]), sizeof(out->hardwareVersion));
    copyString(out->webVersion, textOrEmpty(leaves[2]), sizeof(out->webVersion));
    copyString(out->serialnumber, textOrEmpty(leaves[3]), sizeof(out->serialnumber));
    return 0;
}

int xmlModifySysVersion(const char *path, const SysVersion *version)
{
    if (path == nullptr || version == nullptr) {
        return XML_ERR_FAIL;
    }
    // The copies are terminated within 32 bytes, and the word check and the store both use them,
    // so the text checked is exactly the text written. A bad text is refused before the lock is
    // taken.
    char texts[3][32];
    copyString(texts[0], version->version, sizeof(texts[0]));
    copyString(texts[1], version->hardwareVersion, sizeof(texts[1]));
    copyString(texts[2], version->webVersion, sizeof(texts[2]));
    for (const char *text : texts) {
        if (!xmlIsOneWord(text)) {
            LOG_ERR("version illegal");
            return XML_ERR_FAIL;
        }
    }
    // Held from the load to the return. Taken after the load, it would let another writer's change
    // slip in between and be overwritten by this older tree.
    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *leaves[3];
    // A missing leaf ends the call here, before anything is changed; unlike the serial number in
    // modifySerialnumber, these leaves are not added.
    for (int i = 0; i < 3; i++) {
        leaves[i] = xmlFindAnywhere(tree.get(), kLeaves[i]);
        if (leaves[i] == nullptr) {
            LOG_ERR("mxmlFindElement fail");
            return XML_ERR_FAIL;
        }
    }
    // Only the tree in memory changes in this loop, so a failure at the second or third text drops
    // the tree and leaves the file alone.
    for (int i = 0; i < 3; i++) {
        if (xmlSetLeafText(leaves[i], texts[i]) != 0) {
            return XML_ERR_FAIL;
        }
    }
    return saveVersionTree(path, tree.get());
}

int modifySerialnumber(const char *path, const char *serial)
{
    if (path == nullptr || serial == nullptr) {
        return XML_ERR_FAIL;
    }
    char text[64];
    // Cut to 63 characters and the terminator; the check and the store below both use this copy.
    copyString(text, serial, sizeof(text));
    if (!xmlIsOneWord(text)) {
        LOG_ERR("serialnumber illegal");
        return XML_ERR_FAIL;
    }
    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *content = findContent(tree.get());
    if (content == nullptr) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *leaf = xmlFindAnywhere(content, "serialnumber");
    if (leaf != nullptr) {
        if (xmlSetLeafText(leaf, text) != 0) {
            return XML_ERR_FAIL;
        }
    } else {
        // Logged but no failure: a file that never held a serial number gets the leaf under
        // content now.
        LOG_ERR("mxmlFindElement serialnumber fail");
        if (xmlAppendLeaf(content, "serialnumber", text) == nullptr) {
            return XML_ERR_FAIL;
        }
    }
    return saveVersionTree(path, tree.get());
}

int xmlGetWebVersion(const char *path, char out[32])
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    if (out == nullptr) {
        return -1;
    }
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *leaf = xmlFindAnywhere(tree.get(), "version");
    if (leaf == nullptr) {
        LOG_ERR("mxmlFindElement version fail");
        return XML_ERR_FAIL;
    }
    const char *text = xmlLeafText(leaf);
    // A null text is a failure here, whereas xmlGetSysVersion takes it as an empty one; out is
    // left untouched.
    if (text == nullptr) {
        return XML_ERR_FAIL;
    }
    copyString(out, text, 32);
    return 0;
}

// Mini-XML asks this for the white space around every tag it writes, and null means none. The
// opening content tag gets a line break before and after it, each version leaf a tab in front, and
// xmlLeafLineEnd decides about the other places of a leaf.
const char *versionWhitespaceCb(mxml_node_t *node, int where)
{
    const char *name = mxmlGetElement(node);
    if (name == nullptr) {
        // Nodes that are not elements have no name and get no white space.
        return nullptr;
    }
    if (strcmp(name, "content") == 0) {
        return (where == MXML_WS_BEFORE_OPEN || where == MXML_WS_AFTER_OPEN) ? "\n" : nullptr;
    }
    if (isLeafName(name)) {
        if (where == MXML_WS_BEFORE_OPEN) {
            return "\t";
        }
        return xmlLeafLineEnd(node, where);
    }
    return nullptr;
}
