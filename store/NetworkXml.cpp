// Network settings in config.xml and mac.xml; see NetworkXml.h.
#include "store/NetworkXml.h"

#include <arpa/inet.h>
#include <cstring>

#include "common/LockGuard.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Utils.h"
#include "store/ConfigXml.h"
#include "store/MacXml.h"
#include "store/SettingsLock.h"
#include "store/XmlFile.h"

namespace {
constexpr int kAddrLen = 16;

enum NetworkLeaf { LEAF_TYPE, LEAF_IP, LEAF_MASK, LEAF_GATEWAY, LEAF_DNS1, LEAF_DNS2, LEAF_COUNT };
const char *const kLeafNames[LEAF_COUNT] = {"type", "ip", "mask", "gateway", "dns1", "dns2"};
// The message of an address that fails its check, by leaf (both name servers share one).
const char *const kIllegalText[LEAF_COUNT] = {nullptr,           "ip illegal",  "mask illegal",
                                              "gateway illegal", "dns illegal", "dns illegal"};

bool isIpv4(const char *text)
{
    struct in_addr addr;
    return inet_pton(AF_INET, text, &addr) == 1;
}

// Checks the five addresses in file order; the first that fails is logged. 0 or -1.
int checkAddresses(char addr[LEAF_COUNT][kAddrLen])
{
    for (int i = LEAF_IP; i < LEAF_COUNT; i++) {
        if (!isIpv4(addr[i])) {
            LOG_ERR("%s", kIllegalText[i]);
            return -1;
        }
    }
    return 0;
}

// Finds the network section and its six leaves of a loaded config.xml. 0 or -1.
int findNetworkLeaves(mxml_node_t *tree, mxml_node_t *leaves[LEAF_COUNT])
{
    mxml_node_t *network = configFindSection(tree, "network");
    if (network == nullptr) {
        return -1;
    }
    for (int i = 0; i < LEAF_COUNT; i++) {
        leaves[i] = xmlFindChild(network, kLeafNames[i]);
        if (leaves[i] == nullptr) {
            LOG_ERR("mxmlFindElement fail");
            return -1;
        }
    }
    return 0;
}
} // namespace

int xmlGetSysNetwork(const char *configPath, const char *macPath, NetworkInfo *out)
{
    int rc = xmlGetNetworkSection(configPath, out);
    return rc != 0 ? rc : xmlGetMac(macPath, out->mac);
}

int xmlGetNetworkSection(const char *configPath, NetworkInfo *out)
{
    if (configPath == nullptr || out == nullptr) {
        return XML_ERR_FAIL;
    }
    memset(out, 0, sizeof(*out));
    {
        XmlTree tree = xmlLoadTree(configPath);
        if (!tree) {
            return XML_ERR_FAIL;
        }
        mxml_node_t *leaves[LEAF_COUNT];
        if (findNetworkLeaves(tree.get(), leaves) != 0) {
            return XML_ERR_FAIL;
        }
        const char *text[LEAF_COUNT];
        for (int i = 0; i < LEAF_COUNT; i++) {
            text[i] = xmlLeafText(leaves[i]);
            if (text[i] == nullptr) {
                return XML_ERR_FAIL;
            }
        }
        char addr[LEAF_COUNT][kAddrLen] = {};
        for (int i = LEAF_IP; i < LEAF_COUNT; i++) {
            // A dotted quad has at most 15 characters; a longer text cannot pass the check below.
            if (strlen(text[i]) >= kAddrLen) {
                LOG_ERR("%s", kIllegalText[i]);
                return XML_ERR_FAIL;
            }
            copyString(addr[i], text[i], kAddrLen);
        }
        if (checkAddresses(addr) != 0) {
            return XML_ERR_FAIL;
        }
        out->type = strcmp(text[LEAF_TYPE], "STATIC") == 0 ? NETWORK_TYPE_STATIC : NETWORK_TYPE_DHCP;
        copyString(out->ip, addr[LEAF_IP], kAddrLen);
        copyString(out->mask, addr[LEAF_MASK], kAddrLen);
        copyString(out->gateway, addr[LEAF_GATEWAY], kAddrLen);
        copyString(out->dns1, addr[LEAF_DNS1], kAddrLen);
        copyString(out->dns2, addr[LEAF_DNS2], kAddrLen);
    }
    return 0;
}

int xmlModifySysNetwork(const char *configPath, const char *macPath, const NetworkInfo *info)
{
    return xmlModifySysNetworkTo(configPath, macPath, PATH_DEFAULT_MAC_XML, info);
}

int xmlModifySysNetworkTo(const char *configPath, const char *macPath, const char *factoryMacPath,
                          const NetworkInfo *info)
{
    if (configPath == nullptr) {
        return XML_ERR_FAIL;
    }
    if (info == nullptr) {
        return -1;
    }
    // The record may come from a request: copy every text bounded before it is looked at.
    char addr[LEAF_COUNT][kAddrLen] = {};
    copyString(addr[LEAF_IP], info->ip, kAddrLen);
    copyString(addr[LEAF_MASK], info->mask, kAddrLen);
    copyString(addr[LEAF_GATEWAY], info->gateway, kAddrLen);
    copyString(addr[LEAF_DNS1], info->dns1, kAddrLen);
    copyString(addr[LEAF_DNS2], info->dns2, kAddrLen);
    char mac[sizeof(info->mac)];
    copyString(mac, info->mac, sizeof(mac));
    // The MAC is checked first, so an invalid one leaves config.xml as it was too.
    if (isMacAddrValid(mac) != 0) {
        LOG_ERR("mac illegal");
        return XML_ERR_FAIL;
    }

    MutexLockGuard guard(getSettingsLock());
    XmlTree tree = xmlLoadTree(configPath);
    if (!tree) {
        return XML_ERR_FAIL;
    }
    mxml_node_t *leaves[LEAF_COUNT];
    if (findNetworkLeaves(tree.get(), leaves) != 0) {
        return XML_ERR_FAIL;
    }
    if (checkAddresses(addr) != 0) {
        return XML_ERR_FAIL;
    }
    if (xmlSetLeafText(leaves[LEAF_TYPE], info->type != 0 ? "STATIC" : "DHCP") != 0) {
        return XML_ERR_FAIL;
    }
    for (int i = LEAF_IP; i < LEAF_COUNT; i++) {
        if (xmlSetLeafText(leaves[i], addr[i]) != 0) {
            return XML_ERR_FAIL;
        }
    }
    if (xmlSaveTree(configPath, tree.get(), configWhitespaceCb) != 0) {
        return XML_ERR_FAIL;
    }
    // The factory copy's result is not the caller's concern; the current copy's is.
    xmlModifyMac(factoryMacPath, mac);
    return xmlModifyMac(macPath, mac);
}
