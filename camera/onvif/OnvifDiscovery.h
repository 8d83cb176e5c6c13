// WS-Discovery (2005/04) search for ONVIF devices: a Probe for network video transmitters and one for
// devices, over UDP to port 3702 of the group 239.255.255.250 or of one address, each answered
// ProbeMatches handed to a callback as an OnvifProbeResult. The broadcast form runs on a detached
// thread of its own while the caller polls the request's state.
#pragma once

#include <cstdint>

#define ONVIF_SEARCH_RUNNING 256
#define ONVIF_SEARCH_DONE 257
#define ONVIF_SEARCH_RESULT_NONE 512
#define ONVIF_SEARCH_RESULT_SUCC 513
#define ONVIF_SEARCH_RESULT_FAIL 514

#define ONVIF_DISCOVERY_GROUP "239.255.255.250"
#define ONVIF_DISCOVERY_PORT 3702
// Listening time of each probe is capped to this many seconds.
#define ONVIF_PROBE_MAX_SECONDS 2

#define ONVIF_PROBE_TYPE_NVT "dn:NetworkVideoTransmitter" // dn: the ONVIF network namespace
#define ONVIF_PROBE_TYPE_DEVICE "tds:Device"

// One device as a callback receives it; the callee copies what it keeps.
struct OnvifProbeResult {
    int32_t port;       // from the first service address; 80 when it names none
    char ip[16];        // host of the first service address, a dotted IPv4 address
    char xaddr[128];    // the first service address
    char hardware[128]; // value of the hardware scope
    char name[128];     // value of the name scope
};
static_assert(sizeof(OnvifProbeResult) == 404, "OnvifProbeResult layout");

typedef void (*OnvifSearchCallback)(const OnvifProbeResult *result, void *user);

// Owned by the caller and shared with the search thread until state reads ONVIF_SEARCH_DONE; the
// search writes result first and then publishes state, so read state with onvifSearchState.
struct OnvifSearchParam {
    int32_t timeout; // listening seconds per probe (capped while the probes run)
    int32_t result;  // ONVIF_SEARCH_RESULT_*
    int32_t state;   // ONVIF_SEARCH_RUNNING, then ONVIF_SEARCH_DONE
    OnvifSearchCallback callback;
    void *user;
};

// state as published by the search thread; result may be read once this gives ONVIF_SEARCH_DONE.
int32_t onvifSearchState(const OnvifSearchParam *param);

// Starts onvifSearchThread on a detached thread; 0, or -1 when it cannot be made (state then never
// becomes done: the caller must not wait).
int onvifSearchBroadcast(OnvifSearchParam *param);
void *onvifSearchThread(void *param);
// Both probes to one address in the calling thread; the result of onvifProbe.
int onvifSearchUnicast(OnvifSearchParam *param, const char *ip);

// The two probes in turn; 0 when at least one was sent, -1 when neither (result FAIL). state is
// ONVIF_SEARCH_DONE on return either way.
int onvifProbe(OnvifSearchParam *param, const char *address);
// One probe; 0 when it was sent (whatever answered), -1 when it was not.
int onvifProbeNVT(OnvifSearchParam *param, const char *address);
int onvifProbeDevice(OnvifSearchParam *param, const char *address);

struct wsdd__ProbeMatchesType;
// The first match of a received message, when it carries XAddrs, goes to onvifProbeParse.
void onvifProbeCheck(const wsdd__ProbeMatchesType *matches, OnvifSearchParam *param);
// Turns the first match into an OnvifProbeResult for the callback. A match is dropped when its first
// address has no "://", a port outside 1..65535 or a host that is not a dotted IPv4 address.
void onvifProbeParse(const wsdd__ProbeMatchesType *matches, OnvifSearchParam *param);
