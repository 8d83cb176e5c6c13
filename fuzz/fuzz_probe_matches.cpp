// WS-Discovery ProbeMatches as the search receives them: one datagram through the same gSOAP context
// set-up, the same receive call and the same match check as a probe's listening loop, with the
// datagram fed from the input instead of the socket, and every result the callback gets checked.
#include "camera/onvif/OnvifDiscovery.h"
#include "camera/onvif/OnvifSoap.h"
#include "fuzz/FuzzSupport.h"
#include "soapH.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzQuietLog();
    return 0;
}

namespace {

struct Feed {
    const char *data;
    size_t left;
};

size_t feedRecv(struct soap *soap, char *buf, size_t len)
{
    Feed *feed = static_cast<Feed *>(soap->user);
    size_t n = len < feed->left ? len : feed->left;
    memcpy(buf, feed->data, n);
    feed->data += n;
    feed->left -= n;
    return n;
}

bool terminated(const char *text, size_t size)
{
    return memchr(text, '\0', size) != nullptr;
}

void checkResult(const OnvifProbeResult *r, void *)
{
    if (!terminated(r->ip, sizeof(r->ip)) || !terminated(r->xaddr, sizeof(r->xaddr)) ||
        !terminated(r->hardware, sizeof(r->hardware)) || !terminated(r->name, sizeof(r->name)) || r->port < 1 ||
        r->port > 65535) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SOAP_ENV__Header header;
    OnvifWsaPair wsa = {"urn:schemas-xmlsoap-org:ws:2005:04:discovery",
                        "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe"};
    OnvifAuth none = {ONVIF_AUTH_NONE, 0, nullptr, 0};
    struct soap *soap = onvifInitSoapHeader(&header, &wsa, 1, &none, nullptr, nullptr);
    if (soap == nullptr) {
        abort();
    }
    soap->header = nullptr;
    Feed feed = {reinterpret_cast<const char *>(data), size};
    soap->user = &feed;
    soap->frecv = feedRecv;
    OnvifSearchParam param;
    memset(&param, 0, sizeof(param));
    param.callback = checkResult;
    struct __wsdd__ProbeMatches matches;
    soap_default___wsdd__ProbeMatches(soap, &matches);
    if (soap_recv___wsdd__ProbeMatches(soap, &matches) == SOAP_OK) {
        onvifProbeCheck(matches.wsdd__ProbeMatches, &param);
    }
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return 0;
}
