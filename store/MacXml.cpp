// The MAC file mac.xml; see MacXml.h.
#include "store/MacXml.h"

#include <cstdlib>
#include <cstring>
#include <regex.h>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "store/SettingsLock.h"
#include "store/XmlFile.h"

namespace {
constexpr int kMacLen = 18;

void logRegError(int code, const regex_t *re)
{
    char msg[1024];
    regerror(code, re, msg, sizeof(msg));
    LOG_ERR("regerror,error code:%d---error msg:%s", code, msg);
}

// The text has passed the pattern: 17 characters, hexadecimal pairs at 0, 3, ... 15.
bool isUnicastNonZero(const char *mac)
{
    unsigned long first = strtoul(mac, nullptr, 16);
    if ((first & 0x01) != 0) {
        return false;
    }
    for (int i = 0; i < 17; i += 3) {
        if (mac[i] != '0' || mac[i + 1] != '0') {
            return true;
        }
    }
    return false;
}
} // namespace

int isMacAddrValid(const char *text)
{
    if (text == nullptr) {
        return -1;
    }
    regex_t re;
    // No REG_NEWLINE: the anchors must match only at the ends of the whole text, so a text of several
    // lines never passes because one of its lines is a MAC.
    int rc = regcomp(&re, "^([A-Fa-f0-9]{2}[:]){5}[A-Fa-f0-9]{2}$", REG_EXTENDED | REG_NOSUB);
    if (rc != 0) {
        LOG_ERR("regcomp fali");
        logRegError(rc, &re);
        return -1;
    }
    rc = regexec(&re, text, 0, nullptr, 0);
    if (rc != 0) {
        LOG_ERR("regexec fali");
        logRegError(rc, &re);
        regfree(&re);
        return -1;
    }
    regfree(&re);
    if (!isUnicastNonZero(text)) {
        LOG_ERR("mac %s is multicast or zero", text);
        return -1;
    }
    return 0;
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
    return xmlSaveTree(path, tree.get(), macWhitespaceCb) == 0 ? 0 : XML_ERR_FAIL;
}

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
