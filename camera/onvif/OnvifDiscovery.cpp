// WS-Discovery search for ONVIF devices; see OnvifDiscovery.h.
#include "camera/onvif/OnvifDiscovery.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

#include "camera/onvif/OnvifSoap.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "soapH.h"

namespace {

// Searches for ONVIF devices by sending one probe for each of two types over UDP and handing the
// usable answers to a callback. onvifSearchBroadcast, through a detached thread, and
// onvifSearchUnicast, directly, both lead to onvifProbe, which calls probeType twice; its receive
// loop passes messages through onvifProbeCheck to onvifProbeParse. The callback runs in the
// searching thread, and a device that answers both probes is reported twice. The caller's
// OnvifSearchParam is used throughout, so it has to stay alive until its state reads done.
const char kDiscoveryTo[] = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
const char kProbeAction[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";

// The monotonic clock keeps a change of the system time from stretching or cutting short the
// listening period.
long monotonicSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec);
}

void releaseSoap(struct soap *soap)
{
    // The order matters: managed C++ objects go first, then the context's remaining data, and the
    // context itself last.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

int probeType(OnvifSearchParam *param, const char *address, const char *type)
{
    if (param == nullptr || address == nullptr) {
        return -1;
    }
    char endpoint[64];
    snprintf(endpoint, sizeof(endpoint), "soap.udp://%s:%d/", address, ONVIF_DISCOVERY_PORT);
    SOAP_ENV__Header header;
    OnvifWsaPair wsa = {kDiscoveryTo, kProbeAction};
    OnvifAuth none = {ONVIF_AUTH_NONE, 0, nullptr, 0};
    struct soap *soap = onvifInitSoapHeader(&header, &wsa, 1, &none, nullptr, nullptr);
    if (soap == nullptr) {
        LOG_ERR("onvifInitSoapHeader error");
        return -1;
    }
    struct wsdd__ScopesType scopes;
    soap_default_wsdd__ScopesType(soap, &scopes);
    // An empty list rather than none: gSOAP leaves a Scopes element without text out of the probe.
    scopes.__item = const_cast<char *>("");
    struct wsdd__ProbeType probe;
    soap_default_wsdd__ProbeType(soap, &probe);
    probe.Types = const_cast<char *>(type);
    probe.Scopes = &scopes;
    int rc = soap_send___wsdd__Probe(soap, endpoint, nullptr, &probe);
    if (rc != SOAP_OK) {
        LOG_ERR("soap_send___wsdd__Probe error, ret=%d", rc);
        releaseSoap(soap);
        return -1;
    }
    // The header's texts live in the context's memory, which each answer below releases.
    soap->header = nullptr;
    long start = monotonicSeconds();
    for (;;) {
        struct __wsdd__ProbeMatches matches;
        soap_default___wsdd__ProbeMatches(soap, &matches);
        if (soap_recv___wsdd__ProbeMatches(soap, &matches) == SOAP_OK) {
            onvifProbeCheck(matches.wsdd__ProbeMatches, param);
        }
        // What one answer left behind goes before the next, so a chatty network cannot pile it up.
        soap_destroy(soap);
        soap_end(soap);
        if (monotonicSeconds() - start > param->timeout) {
            break;
        }
        msleep(5);
    }
    releaseSoap(soap);
    return 0;
}

// The value after the first occurrence of word and one separator character, up to the next blank.
void scopeValue(const char *scopes, const char *word, char *out, size_t size)
{
    out[0] = '\0';
    const char *at = strstr(scopes, word);
    if (at == nullptr) {
        return;
    }
    at += strlen(word);
    if (*at == '\0') {
        // A bare scope word at the very end has no value.
        return;
    }
    // Steps over the separator, whatever it is: for "hardware/X1 name/Cam" and the word "hardware"
    // the value is "X1". A longer value is cut to size - 1 characters to leave room for the
    // terminator.
    at++;
    size_t n = strcspn(at, " \t\r\n");
    if (n > size - 1) {
        n = size - 1;
    }
    memcpy(out, at, n);
    out[n] = '\0';
}

// Fills ip and port from the first service address; false when it is not one to use.
bool parseAddress(const char *xaddrs, OnvifProbeResult *result)
{
    size_t firstLen = strcspn(xaddrs, " \t\r\n");
    const char *scheme = strstr(xaddrs, "://");
    // XAddrs may list several addresses divided by blanks. A "://" found beyond the first blank
    // belongs to a later one, so the first is malformed and the match is refused.
    if (scheme == nullptr || static_cast<size_t>(scheme - xaddrs) >= firstLen) {
        return false;
    }
    const char *host = scheme + 3;
    const char *end = xaddrs + firstLen;
    const char *slash = static_cast<const char *>(memchr(host, '/', static_cast<size_t>(end - host)));
    if (slash != nullptr) {
        end = slash;
    }
    const char *colon = static_cast<const char *>(memchr(host, ':', static_cast<size_t>(end - host)));
    const char *hostEnd = colon != nullptr ? colon : end;
    size_t hostLen = static_cast<size_t>(hostEnd - host);
    // The ip field has 16 bytes, so the host may have at most 15 characters, just enough for the
    // longest dotted IPv4 address.
    if (hostLen == 0 || hostLen >= sizeof(result->ip)) {
        return false;
    }
    char ip[sizeof(result->ip)];
    memcpy(ip, host, hostLen);
    ip[hostLen] = '\0';
    struct in_addr addr;
    if (inet_pton(AF_INET, ip, &addr) != 1) {
        return false;
    }
    int port = 80;
    if (colon != nullptr) {
        const char *digits = colon + 1;
        size_t n = static_cast<size_t>(end - digits);
        // The text goes on after end, so strspn may count past n; fewer than n means a non-digit
        // inside the port. The five-digit limit keeps the sum at 99999 or less, so it cannot
        // overflow before the range test. "8080" builds up as 8, 80, 808, 8080.
        if (n == 0 || n > 5 || strspn(digits, "0123456789") < n) {
            return false;
        }
        port = 0;
        for (size_t i = 0; i < n; i++) {
            port = port * 10 + (digits[i] - '0');
        }
        if (port < 1 || port > 65535) {
            return false;
        }
    }
    // result is written only after every check has passed, so a refused address leaves it
    // untouched.
    copyString(result->ip, ip, sizeof(result->ip));
    result->port = port;
    size_t xaddrLen = firstLen < sizeof(result->xaddr) - 1 ? firstLen : sizeof(result->xaddr) - 1;
    memcpy(result->xaddr, xaddrs, xaddrLen);
    result->xaddr[xaddrLen] = '\0';
    return true;
}

} // namespace

int32_t onvifSearchState(const OnvifSearchParam *param)
{
    // The acquire pairs with the release store in onvifProbe. With a plain read, a caller could
    // see done and still read an old result.
    return __atomic_load_n(&param->state, __ATOMIC_ACQUIRE);
}

void onvifProbeCheck(const wsdd__ProbeMatchesType *matches, OnvifSearchParam *param)
{
    if (matches == nullptr || param == nullptr || matches->__sizeProbeMatch < 1 || matches->ProbeMatch == nullptr ||
        matches->ProbeMatch[0].XAddrs == nullptr) {
        return;
    }
    onvifProbeParse(matches, param);
}

void onvifProbeParse(const wsdd__ProbeMatchesType *matches, OnvifSearchParam *param)
{
    if (matches == nullptr || param == nullptr || matches->__sizeProbeMatch < 1 || matches->ProbeMatch == nullptr ||
        matches->ProbeMatch[0].XAddrs == nullptr) {
        return;
    }
    const wsdd__ProbeMatchType *match = &matches->ProbeMatch[0];
    OnvifProbeResult result;
    // Zeroing makes the hardware and name texts empty when the answer carries no scopes.
    memset(&result, 0, sizeof(result));
    LOG_INFO("============= Recvice Device: =============");
    LOG_INFO("XAddrs            : %s", match->XAddrs);
    if (!parseAddress(match->XAddrs, &result)) {
        LOG_ERR("XAddrs not an http address of an IPv4 host: dropped");
        return;
    }
    if (match->wsa__EndpointReference.Address != nullptr) {
        LOG_INFO("EndpointReference : %s", match->wsa__EndpointReference.Address);
    }
    if (match->Types != nullptr) {
        LOG_INFO("Types             : %s", match->Types);
    }
    LOG_INFO("MetadataVersion   : %d", static_cast<int>(match->MetadataVersion));
    if (match->Scopes != nullptr && match->Scopes->__item != nullptr) {
        LOG_INFO("Scopes->__item    : %s", match->Scopes->__item);
        scopeValue(match->Scopes->__item, "hardware", result.hardware, sizeof(result.hardware));
        scopeValue(match->Scopes->__item, "name", result.name, sizeof(result.name));
    }
    LOG_INFO("%s", "");
    if (param->callback != nullptr) {
        // result lives in this stack frame, and the receive loop waits for the callback, so a slow
        // one uses up listening time.
        param->callback(&result, param->user);
    }
}

int onvifProbeNVT(OnvifSearchParam *param, const char *address)
{
    return probeType(param, address, ONVIF_PROBE_TYPE_NVT);
}

int onvifProbeDevice(OnvifSearchParam *param, const char *address)
{
    return probeType(param, address, ONVIF_PROBE_TYPE_DEVICE);
}

int onvifProbe(OnvifSearchParam *param, const char *address)
{
    if (param == nullptr) {
        return -1;
    }
    // probeType reads its limit from param, so the cap is written there and the caller's value put
    // back afterwards: 10 becomes 2 for both probes, then 10 again.
    int32_t timeout = param->timeout;
    if (param->timeout > ONVIF_PROBE_MAX_SECONDS) {
        param->timeout = ONVIF_PROBE_MAX_SECONDS;
    }
    int nvt = onvifProbeNVT(param, address);
    int device = onvifProbeDevice(param, address);
    param->timeout = timeout;
    // One failed probe is tolerated, and success means that something was sent, not that a device
    // answered.
    int rc = (nvt == -1 && device == -1) ? -1 : 0;
    param->result = rc == 0 ? ONVIF_SEARCH_RESULT_SUCC : ONVIF_SEARCH_RESULT_FAIL;
    // Published last: a caller that sees done finds the result and every callback behind it.
    __atomic_store_n(&param->state, ONVIF_SEARCH_DONE, __ATOMIC_RELEASE);
    return rc;
}

void *onvifSearchThread(void *arg)
{
    OnvifSearchParam *param = static_cast<OnvifSearchParam *>(arg);
    if (onvifProbe(param, ONVIF_DISCOVERY_GROUP) == -1) {
        LOG_ERR("onvifProbe error");
    }
    return nullptr;
}

int onvifSearchBroadcast(OnvifSearchParam *param)
{
    if (param == nullptr) {
        return -1;
    }
    pthread_t thread;
    int rc = createDetachedThread(&thread, param, onvifSearchThread);
    if (rc != 0) {
        LOG_ERR("%s", strerror(rc));
        LOG_ERR("createDetachedThread failed");
        return -1;
    }
    return 0;
}

int onvifSearchUnicast(OnvifSearchParam *param, const char *ip)
{
    int rc = onvifProbe(param, ip);
    if (rc == -1) {
        LOG_ERR("onvifProbe error");
    }
    return rc;
}
