// Shared fixture pieces of the ONVIF tests: a simulated camera on loopback and a client context
// pointed at it.
#pragma once

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "camera/onvif/OnvifContext.h"
#include "camera/onvif/OnvifOperations.h"
#include "common/Utils.h"
#include "sim/onvif/OnvifCameraSim.h"

// A context as set-up leaves it for a camera at 127.0.0.1:port with every service address filled.
inline OnvifContext *onvifTestContext(int port, int authMode, const char *user = "admin",
                                      const char *password = "cam-secret")
{
    OnvifContext *context = onvifCreateContext();
    context->port = port;
    copyString(context->ip, "127.0.0.1", sizeof(context->ip));
    copyString(context->username, user, sizeof(context->username));
    copyString(context->password, password, sizeof(context->password));
    context->auth.authMode = authMode;
    context->type = ONVIF_TYPE_PATTERN;
    std::string base = "http://127.0.0.1:" + std::to_string(port);
    copyString(context->deviceXaddr, (base + "/onvif/device_service").c_str(), ONVIF_XADDR_SIZE);
    copyString(context->mediaXaddr, (base + "/onvif/media_service").c_str(), ONVIF_XADDR_SIZE);
    copyString(context->ptzXaddr, (base + "/onvif/ptz_service").c_str(), ONVIF_XADDR_SIZE);
    copyString(context->imagingXaddr, (base + "/onvif/imaging_service").c_str(), ONVIF_XADDR_SIZE);
    copyString(context->extXaddr, (base + "/onvif/onvif_ext").c_str(), ONVIF_XADDR_SIZE);
    copyString(context->thermalXaddr, (base + "/onvif/risethermal").c_str(), ONVIF_XADDR_SIZE);
    copyString(context->profiles[0].token, "profile_1", ONVIF_TOKEN_SIZE);
    copyString(context->profiles[0].sourceToken, "source_1", ONVIF_TOKEN_SIZE);
    return context;
}

// A port on loopback where nothing listens: a refused connection.
int onvifClosedPort();
