// The call frame every ONVIF operation follows: SOAP set-up with the context's authentication,
// one resend after an HTTP digest challenge, the error line naming the generated call, and the
// release of the gSOAP context whatever happened. Internal to camera/onvif.
#pragma once

#include "camera/onvif/OnvifContext.h"
#include "camera/onvif/OnvifSoap.h"
#include "soapH.h"

class OnvifCall {
public:
    explicit OnvifCall(OnvifContext *context);
    ~OnvifCall();
    OnvifCall(const OnvifCall &) = delete;
    OnvifCall &operator=(const OnvifCall &) = delete;

    // False when the gSOAP context could not be made ("onvifInitSoapHeader error" logged).
    bool ready() const { return mSoap != nullptr; }
    struct soap *soap() const { return mSoap; }

    // A copy of text in a buffer of size bytes of the call's memory (at most size - 1 characters).
    char *token(const char *text, size_t size = ONVIF_TOKEN_SIZE);
    // Sends with send() (which returns the generated call's result), resends once after a digest
    // challenge, logs a failure as "<callName> error no=%d %s %s". 0 or the gSOAP error number; a
    // connection the camera accepted but never answered counts as no connection (28).
    template <class F> int run(const char *callName, F send)
    {
        int rc = send();
        if (rc != SOAP_OK && retryAfterChallenge()) {
            rc = send();
        }
        return finish(callName, rc);
    }

private:
    bool retryAfterChallenge();
    int finish(const char *callName, int rc);

    OnvifContext *mContext;
    struct soap *mSoap;
};
