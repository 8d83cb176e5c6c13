// wsdd_sim: an ONVIF device answering WS-Discovery (2005/04) probes, for the tests and the sandbox.
// It listens on port 3702 of every address and of the group 239.255.255.250, checks every probe as a
// SOAP 1.2 envelope (namespaces by URI, not by prefix): WS-Addressing 2004/08 MessageID "uuid:...",
// To the discovery URN, Action the Probe action, a Probe body whose Types names one QName and whose
// Scopes element is empty (no scope, no MatchBy). A probe for a type it is (dn:NetworkVideoTransmitter,
// tds:Device or both) is answered to the sender with a ProbeMatches that relates to the probe's
// MessageID.
// Usage: wsdd_sim --record FILE [--if NAME] [--xaddrs TEXT] [--scopes TEXT] [--types nvt|device|both]
//                 [--raw TEXT]
//   --raw    answer every valid probe with this text instead (a peer that is no ONVIF device)
// Record lines: "<ms> READY <group> <port>", "PROBE <ip>:<port> <namespace>#<type> <message id>",
// "TYPES <the probe's Types text>", "BAD <ip>:<port> <reason>", "MATCHED <type>". Runs until SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/onvif/SoapXml.h"
#include "sim/discovery/GroupPeer.h"
#include "sim/visca/SimRecord.h"

namespace {

const char kGroup[] = "239.255.255.250";
const int kPort = 3702;
const char kWsa[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
const char kWsdd[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
const char kDiscoveryTo[] = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
const char kProbeAction[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
const char kNetworkNs[] = "http://www.onvif.org/ver10/network/wsdl";

std::string xmlEscape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The namespace URI bound to prefix at element, "" when unbound.
std::string prefixUri(mxml_node_t *element, const std::string &prefix)
{
    std::string attr = "xmlns:" + prefix;
    for (mxml_node_t *node = element; node != nullptr; node = mxmlGetParent(node)) {
        if (mxmlGetType(node) == MXML_ELEMENT) {
            const char *uri = mxmlElementGetAttr(node, attr.c_str());
            if (uri != nullptr) {
                return uri;
            }
        }
    }
    return "";
}

// Checks one probe; "" and the probe's type as "<namespace>#<local>", its Types text as written and its
// message id, or a reason.
std::string checkProbe(mxml_node_t *doc, std::string *type, std::string *written, std::string *messageId)
{
    mxml_node_t *envelope = soapxml::firstElement(doc);
    if (envelope == nullptr || soapxml::localName(envelope) != "Envelope" || soapxml::namespaceOf(envelope) != NS_SOAP12) {
        return "not-a-soap12-envelope";
    }
    mxml_node_t *header = soapxml::child(envelope, NS_SOAP12, "Header");
    *messageId = soapxml::childText(header, kWsa, "MessageID");
    if (messageId->compare(0, 5, "uuid:") != 0) {
        return "message-id";
    }
    if (soapxml::childText(header, kWsa, "To") != kDiscoveryTo) {
        return "to";
    }
    if (soapxml::childText(header, kWsa, "Action") != kProbeAction) {
        return "action";
    }
    mxml_node_t *probe = soapxml::bodyElement(doc);
    if (probe == nullptr || soapxml::localName(probe) != "Probe" || soapxml::namespaceOf(probe) != kWsdd) {
        return "not-a-probe";
    }
    mxml_node_t *types = soapxml::child(probe, kWsdd, "Types");
    std::string qname = soapxml::text(types);
    size_t colon = qname.find(':');
    if (types == nullptr || colon == std::string::npos || qname.find(' ') != std::string::npos) {
        return "types";
    }
    std::string uri = prefixUri(types, qname.substr(0, colon));
    if (uri.empty()) {
        return "types-prefix-unbound";
    }
    *type = uri + "#" + qname.substr(colon + 1);
    *written = qname;
    // The controller asks for every scope: an empty Scopes element without MatchBy.
    mxml_node_t *scopes = soapxml::child(probe, kWsdd, "Scopes");
    if (scopes == nullptr || !soapxml::text(scopes).empty() || mxmlElementGetAttr(scopes, "MatchBy") != nullptr) {
        return "scopes";
    }
    return "";
}

std::string probeMatches(const std::string &relatesTo, const std::string &xaddrs, const std::string &scopes,
                         unsigned serial)
{
    char id[64];
    snprintf(id, sizeof(id), "uuid:5a1d0000-0000-4000-8000-%012u", serial);
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
           "<s:Envelope xmlns:s=\"" NS_SOAP12 "\" xmlns:a=\"" + kWsa + "\" xmlns:d=\"" + kWsdd +
           "\" xmlns:dn=\"" + kNetworkNs + "\" xmlns:tds=\"" NS_TDS "\"><s:Header>" +
           "<a:MessageID>" + id + "</a:MessageID>" + "<a:RelatesTo>" + xmlEscape(relatesTo) + "</a:RelatesTo>" +
           "<a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>" +
           "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>" +
           "</s:Header><s:Body><d:ProbeMatches><d:ProbeMatch>" +
           "<a:EndpointReference><a:Address>urn:uuid:5a1d0000-0000-4000-8000-000000000001</a:Address>"
           "</a:EndpointReference>" +
           "<d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>" + "<d:Scopes>" + xmlEscape(scopes) +
           "</d:Scopes>" + "<d:XAddrs>" + xmlEscape(xaddrs) + "</d:XAddrs>" +
           "<d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>";
}

} // namespace

int main(int argc, char **argv)
{
    const char *recordPath = nullptr;
    const char *ifname = nullptr;
    std::string xaddrs = "http://192.168.5.170/onvif/device_service";
    std::string scopes = "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/SimCam "
                         "onvif://www.onvif.org/hardware/SIM-PTZ";
    std::string types = "both";
    std::string raw;
    bool useRaw = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--record" && hasValue) {
            recordPath = argv[++i];
        } else if (a == "--if" && hasValue) {
            ifname = argv[++i];
        } else if (a == "--xaddrs" && hasValue) {
            xaddrs = argv[++i];
        } else if (a == "--scopes" && hasValue) {
            scopes = argv[++i];
        } else if (a == "--types" && hasValue) {
            types = argv[++i];
        } else if (a == "--raw" && hasValue) {
            raw = argv[++i];
            useRaw = true;
        } else {
            fprintf(stderr, "wsdd_sim: bad argument %s\n", a.c_str());
            return 2;
        }
    }
    SimRecord record;
    if (!record.open(recordPath)) {
        perror("wsdd_sim: record");
        return 1;
    }
    installStopSignals();
    int fd = openGroupSocket(kGroup, kPort, ifname);
    if (fd < 0) {
        perror("wsdd_sim: socket");
        return 1;
    }
    record.write("READY", std::string(kGroup) + " " + std::to_string(kPort));

    const std::string nvt = std::string(kNetworkNs) + "#NetworkVideoTransmitter";
    const std::string device = std::string(NS_TDS) + "#Device";
    unsigned serial = 0;
    while (!gGroupPeerStop) {
        static char buf[65536];
        struct sockaddr_in from;
        socklen_t fromLen = sizeof(from);
        ssize_t n = recvfrom(fd, buf, sizeof(buf), 0, reinterpret_cast<struct sockaddr *>(&from), &fromLen);
        if (n <= 0) {
            continue;
        }
        mxml_node_t *doc = soapxml::parse(std::string(buf, static_cast<size_t>(n)));
        std::string type;
        std::string written;
        std::string messageId;
        std::string bad = doc == nullptr ? "not-xml" : checkProbe(doc, &type, &written, &messageId);
        if (doc != nullptr) {
            mxmlDelete(doc);
        }
        if (!bad.empty()) {
            record.write("BAD", addressText(from) + " " + bad);
            continue;
        }
        record.write("PROBE", addressText(from) + " " + type + " " + messageId);
        record.write("TYPES", written);
        bool isType = (type == nvt && types != "device") || (type == device && types != "nvt");
        if (!isType) {
            continue;
        }
        std::string answer = useRaw ? raw : probeMatches(messageId, xaddrs, scopes, ++serial);
        if (sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<struct sockaddr *>(&from), sizeof(from)) >= 0) {
            record.write("MATCHED", type);
        }
    }
    close(fd);
    return 0;
}
