// SOAP set-up shared by every ONVIF call and by discovery probes, the service-address repair, and the
// first call to a camera (GetCapabilities), which fills the service addresses all other calls use.
#pragma once

#include "camera/onvif/OnvifContext.h"

struct soap;
struct SOAP_ENV__Header;

// The WS-Addressing To and Action of a discovery probe.
struct OnvifWsaPair {
    const char *to;
    const char *action;
};

#define ONVIF_CALL_TIMEOUT 5
#define ONVIF_DEFAULT_TIMEOUT 10
#define ONVIF_MESSAGE_ID_SIZE 64
// The largest answer a camera may send (thousands of presets fit); a longer one fails the call.
#define ONVIF_MAX_ANSWER_BYTES (4u << 20)

// A new gSOAP context ready for one call, or null (logged). header is filled only when wsa is given
// (probes); timeout <= 0 means 10 s; auth selects the WS-Security token or the HTTP digest plugin
// (with the saved challenge put back); username/password may be null. The caller releases the
// context with soap_destroy, soap_end and soap_free.
struct soap *onvifInitSoapHeader(SOAP_ENV__Header *header, const OnvifWsaPair *wsa, int timeout,
                                 OnvifAuth *auth, const char *username, const char *password);

// "uuid:%ud68a-1dd2-11b2-a105-..." from a generator of its own, so probes do not disturb rand().
void onvifMakeMessageId(char *out, int size);

// Rewrites address (a 128-byte field) as http://ip[:port]/path keeping its path. -1 for an empty or
// unparsable address, a path that does not fit the field, or an ip that is not a dotted IPv4 text;
// the address is left as it was then.
int onvifFixXaddr(char *address, const char *ip, int port);

// Device service GetCapabilities (category All) on http://ip[:port]/onvif/device_service; fills the
// service addresses. 0 or the call frame's codes.
int onvifGetCapabilities(OnvifContext *context);
