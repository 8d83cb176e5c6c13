// The MAC file mac.xml; see MacXml.h.
#include "store/MacXml.h"

#include <cstdlib>
#include <cstring>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/MacAddr.h"
#include "common/Utils.h"
#include "store/SettingsLock.h"
#include "store/XmlFile.h"

namespace {
// Reads and replaces the MAC text of an XML file, with the same validity check on both ways, so a
// malformed text is neither handed out nor stored. Each way loads a tree, finds the mac element
// and works on its leaf text; the write also saves the tree, laid out by macWhitespaceCb. The
// constant counts 17 characters and the terminator.
constexpr int kMacLen = 18;

} // namespace

int isMacAddrValid(const char *text)
{
    switch (checkMacText(text)) {
    case MAC_TEXT_OK:
        return 0;
    case MAC_TEXT_NULL:
        return -1;
    case MAC_TEXT_PATTERN_FAIL:
        LOG_ERR("regcomp fali");
        return -1;
    case MAC_TEXT_NOT_UNICAST:
        LOG_ERR("mac %s is multicast or zero", text);
        return -1;
    default:
        LOG_ERR("regexec fali");
        return -1;
    }
}

int xmlGetMac(const char *path, char out[18])
{
    if (path == nullptr || out == nullptr) {
        return XML_ERR_FAIL;
    }
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *mac = xmlFindAnywhere(tree.get(), "mac");
    if (mac == nullptr) {
        LOG_ERR("mxmlFindElement fail");
        return XML_ERR_FAIL;
    }
    const char *text = xmlLeafText(mac);
    if (text == nullptr) {
        return XML_ERR_FAIL;
    }
    if (isMacAddrValid(text) != 0) {
        LOG_ERR("mac illegal");
        return XML_ERR_FAIL;
    }
    copyString(out, text, kMacLen);
    return 0;
}

int xmlModifyMac(const char *path, const char *mac)
{
    if (path == nullptr) {
        return XML_ERR_FAIL;
    }
    if (mac == nullptr) {
        return -1;
    }
    if (isMacAddrValid(mac) != 0) {
        LOG_ERR("mac illegal");
        return XML_ERR_FAIL;
    }
    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(path);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *node = xmlFindAnywhere(tree.get(), "mac");
    if (node == nullptr) {
        LOG_ERR("mxmlFindElement mac fail");
        return XML_ERR_FAIL;
    }
    if (xmlSetLeafText(node, mac) != 0) {
        return XML_ERR_FAIL;
    }
    auto givesBack = [mac](mxml_node_t *back) {
        const char *text = xmlLeafText(xmlFindAnywhere(back, "mac"));
        return text != nullptr && strcmp(text, mac) == 0;
    };
    return xmlSaveTree(path, tree.get(), macWhitespaceCb, givesBack) == 0 ? 0 : XML_ERR_FAIL;
}

// Puts content on a line of its own and mac on the next, after a tab. Nothing is added directly
// inside mac, so its text stays exactly the stored address. Null means no whitespace, also for
// nodes that are not elements.
const char *macWhitespaceCb(mxml_node_t *node, int where)
{
    const char *name = mxmlGetElement(node);
    if (name == nullptr) {
        return nullptr;
    }
    if (strcmp(name, "content") == 0) {
        return (where == MXML_WS_BEFORE_OPEN || where == MXML_WS_AFTER_OPEN) ? "\n" : nullptr;
    }
    if (strcmp(name, "mac") == 0) {
        if (where == MXML_WS_BEFORE_OPEN) {
            return "\t";
        }
        return where == MXML_WS_AFTER_CLOSE ? "\n" : nullptr;
    }
    return nullptr;
}
