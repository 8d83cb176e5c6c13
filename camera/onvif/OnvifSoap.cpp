// SOAP set-up, the call frame, address repair and GetCapabilities; see OnvifSoap.h and OnvifCall.h.
#include "camera/onvif/OnvifSoap.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "camera/onvif/OnvifCall.h"
#include "common/Log.h"
#include "common/Utils.h"
#include "httpda.h"
#include "wsseapi.h"

#include "DeviceBinding.nsmap"

namespace {

// Sits around the HTTP digest plugin for one call: notes whether a 401 carried a Digest challenge,
// makes the plugin take a fresh challenge even for a realm it already knows (an expired nonce), and
// drops any Basic Authorization header, so a password never travels in the clear.
struct OnvifHttpHooks {
    // Next handler in the chain for incoming headers. installDigest saves what the plugin put in
    // fparsehdr, so the plugin still sees each header after this hook.
    int (*parseNext)(struct soap *, const char *, const char *);
    // Handler that the plugin itself passes outgoing headers on to. The post hook therefore sits
    // behind the plugin, while the parse hook sits in front of it.
    int (*postNext)(struct soap *, const char *, const char *);
    // Set while an answer's headers are parsed and cleared by retryAfterChallenge, so one
    // challenge justifies one retry.
    bool digestChallenge;
};

// soap->user is filled by installDigest alone, so the two handlers can rely on it, while
// retryAfterChallenge has to test it for null.
OnvifHttpHooks *hooksOf(struct soap *soap)
{
    return static_cast<OnvifHttpHooks *>(soap->user);
}

int onvifParseHeader(struct soap *soap, const char *key, const char *val)
{
    OnvifHttpHooks *hooks = hooksOf(soap);
    if (key != nullptr && val != nullptr && soap_tag_cmp(key, "WWW-Authenticate") == 0 &&
        soap_tag_cmp(val, "Digest *") == 0) {
        hooks->digestChallenge = true;
        // Cleared before the chained call below, so the plugin finds no remembered realm when it
        // parses this header.
        soap->authrealm = nullptr;
    }
    return hooks->parseNext(soap, key, val);
}

int onvifPostHeader(struct soap *soap, const char *key, const char *val)
{
    OnvifHttpHooks *hooks = hooksOf(soap);
    if (key != nullptr && val != nullptr && strcmp(key, "Authorization") == 0 &&
        strncmp(val, "Basic", 5) == 0) {
        // Returning SOAP_OK without calling the next handler leaves the header out and lets the
        // request go on.
        return SOAP_OK;
    }
    return hooks->postNext(soap, key, val);
}

int installDigest(struct soap *soap, OnvifAuth *auth)
{
    if (soap_register_plugin(soap, http_da) != SOAP_OK) {
        return -1;
    }
    http_da_data *data = static_cast<http_da_data *>(soap_lookup_plugin(soap, HTTP_DA_ID));
    OnvifHttpHooks *hooks = static_cast<OnvifHttpHooks *>(soap_malloc(soap, sizeof(OnvifHttpHooks)));
    if (data == nullptr || hooks == nullptr) {
        return -1;
    }
    hooks->digestChallenge = false;
    hooks->parseNext = soap->fparsehdr;
    soap->fparsehdr = onvifParseHeader;
    hooks->postNext = data->fposthdr;
    data->fposthdr = onvifPostHeader;
    soap->user = hooks;
    if (auth->digestSaved == 1) {
        http_da_restore(soap, auth->digestInfo);
        data->nc = auth->nonceCount > 0 ? auth->nonceCount : 1;
    }
    return 0;
}

// After a call: the count the plugin reached with the saved nonce is where the next call goes on.
// A challenge the plugin took without it being saved (a second 401) leaves the count alone.
void keepNonceCount(struct soap *soap, OnvifAuth *auth)
{
    http_da_data *data = static_cast<http_da_data *>(soap_lookup_plugin(soap, HTTP_DA_ID));
    if (data != nullptr && auth->digestSaved == 1 && data->nonce != nullptr &&
        data->nonce == auth->digestInfo->nonce) {
        auth->nonceCount = static_cast<uint32_t>(data->nc);
    }
}

// Copies text into size bytes owned by the context, valid until soap_end. Null text becomes an
// empty string; null comes back only when the allocation fails.
char *soapText(struct soap *soap, const char *text, size_t size)
{
    char *copy = static_cast<char *>(soap_malloc(soap, size));
    if (copy != nullptr) {
        copyString(copy, text != nullptr ? text : "", static_cast<int>(size));
    }
    return copy;
}

bool isDottedIpv4(const char *ip)
{
    struct in_addr addr;
    return ip != nullptr && strlen(ip) < 16 && inet_pton(AF_INET, ip, &addr) == 1;
}

void formatServiceAddress(char *out, const OnvifContext *context, const char *path)
{
    if (context->port == 80) {
        snprintf(out, ONVIF_XADDR_SIZE, "http://%s/%s", context->ip, path);
    } else {
        snprintf(out, ONVIF_XADDR_SIZE, "http://%s:%d/%s", context->ip, context->port, path);
    }
}

// A null xaddr keeps whatever address the field held before.
void copyXaddr(char *field, const char *xaddr)
{
    if (xaddr != nullptr) {
        copyString(field, xaddr, ONVIF_XADDR_SIZE);
    }
}

} // namespace

struct soap *onvifInitSoapHeader(SOAP_ENV__Header *header, const OnvifWsaPair *wsa, int timeout,
                                 OnvifAuth *auth, const char *username, const char *password)
{
    struct soap *soap = soap_new1(SOAP_IO_DEFAULT);
    if (soap == nullptr) {
        LOG_ERR("soap_new failed");
        return nullptr;
    }
    if (soap_set_namespaces(soap, namespaces) != SOAP_OK) {
        LOG_ERR("soap_set_namespaces failed");
        soap_free(soap);
        return nullptr;
    }
    // gSOAP takes zero as no time limit and a negative value as microseconds, so neither may reach
    // the three fields below.
    if (timeout <= 0) {
        timeout = ONVIF_DEFAULT_TIMEOUT;
    }
    soap->connect_timeout = timeout;
    soap->send_timeout = timeout;
    soap->recv_timeout = timeout;
    soap->recv_maxlength = ONVIF_MAX_ANSWER_BYTES;

    if (wsa != nullptr && header != nullptr) {
        char id[ONVIF_MESSAGE_ID_SIZE];
        onvifMakeMessageId(id, sizeof(id));
        // Resets the caller's header before it is filled. The texts set next belong to the
        // context, so the header must not be read after soap_end.
        soap_default_SOAP_ENV__Header(soap, header);
        header->wsa__MessageID = soapText(soap, id, 128);
        header->wsa__To = soapText(soap, wsa->to, 128);
        header->wsa__Action = soapText(soap, wsa->action, 128);
        // Attached before the security step below, which adds its token to the header the context
        // holds at that moment.
        soap->header = header;
    }
    int mode = auth != nullptr ? auth->authMode : ONVIF_AUTH_NONE;
    if (mode == ONVIF_AUTH_WSSE && username != nullptr && password != nullptr) {
        if (soap_wsse_add_UsernameTokenDigest(soap, nullptr, username, password) != SOAP_OK) {
            LOG_ERR("soap_wsse_add_UsernameTokenDigest error!");
            // soap_free does not release memory allocated from the context, so soap_end has to
            // come first.
            soap_end(soap);
            soap_free(soap);
            return nullptr;
        }
    }
    // No credentials are needed at this point: they enter the digest record in
    // retryAfterChallenge, once a camera has sent its realm.
    if (mode == ONVIF_AUTH_DIGEST) {
        if (installDigest(soap, auth) != 0) {
            LOG_ERR("soap_register_plugin error!");
            soap_end(soap);
            soap_free(soap);
            return nullptr;
        }
    }
    return soap;
}

void onvifMakeMessageId(char *out, int size)
{
    // Seeded from the clock like the camera makers' tools do; a local state keeps rand() untouched.
    unsigned int seed = static_cast<unsigned int>(time(nullptr));
    // Gives 1000 to 9999, so four digits plus the literal d68a form the eight-character first
    // group: 4821 becomes 4821d68a. The full text is 41 characters long.
    unsigned int number = static_cast<unsigned int>(rand_r(&seed) % 9000 + 1000);
    unsigned char bytes[6];
    for (unsigned char &byte : bytes) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        // Mixing in the microseconds lets ids made within the same second differ in their last
        // group, although their leading number is the same.
        seed = static_cast<unsigned int>(rand_r(&seed) % 9000 + 1000 + now.tv_usec + now.tv_sec);
        byte = static_cast<unsigned char>(rand_r(&seed) & 0xff);
    }
    snprintf(out, static_cast<size_t>(size), "uuid:%ud68a-1dd2-11b2-a105-%02x%02x%02x%02x%02x%02x", number,
             bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
}

int onvifFixXaddr(char *address, const char *ip, int port)
{
    if (address == nullptr || address[0] == '\0') {
        return -1;
    }
    if (!isDottedIpv4(ip)) {
        return -1;
    }
    const char *scheme = strstr(address, "://");
    if (scheme == nullptr) {
        return -1;
    }
    const char *host = scheme + 3;
    const char *slash = strchr(host, '/');
    const char *path = slash != nullptr ? slash + 1 : "";
    char rewritten[ONVIF_XADDR_SIZE];
    int length = port == 80 ? snprintf(rewritten, sizeof(rewritten), "http://%s/%s", ip, path)
                            : snprintf(rewritten, sizeof(rewritten), "http://%s:%d/%s", ip, port, path);
    // snprintf returns the length it wanted to write, so a value at or above the buffer size means
    // the path was cut.
    if (length < 0 || length >= static_cast<int>(sizeof(rewritten))) {
        return -1;
    }
    // path points into address, which is why the text is built in a separate buffer and copied
    // back at the end. The extra byte is the terminator.
    memcpy(address, rewritten, static_cast<size_t>(length) + 1);
    return 0;
}

// Keeps the context pointer, so the context must outlive the call. A failed set-up leaves mSoap
// null, which users have to check through ready() before anything else.
OnvifCall::OnvifCall(OnvifContext *context) : mContext(context), mSoap(nullptr)
{
    mSoap = onvifInitSoapHeader(nullptr, nullptr, ONVIF_CALL_TIMEOUT, &context->auth, context->username,
                                context->password);
    if (mSoap == nullptr) {
        LOG_ERR("onvifInitSoapHeader error");
    }
}

OnvifCall::~OnvifCall()
{
    if (mSoap != nullptr) {
        if (mContext->auth.authMode == ONVIF_AUTH_DIGEST) {
            keepNonceCount(mSoap, &mContext->auth);
        }
        soap_destroy(mSoap);
        soap_end(mSoap);
        soap_free(mSoap);
    }
}

char *OnvifCall::token(const char *text, size_t size)
{
    return soapText(mSoap, text, size);
}

bool OnvifCall::retryAfterChallenge()
{
    if (mContext->auth.authMode != ONVIF_AUTH_DIGEST || mSoap->error != 401) {
        return false;
    }
    OnvifHttpHooks *hooks = hooksOf(mSoap);
    if (hooks == nullptr || !hooks->digestChallenge) {
        return false;
    }
    // The plugin may still point into the old record (restored at set-up): copy the challenge into a
    // new record first, then free the old texts and point the plugin at the new ones.
    http_da_info fresh;
    memset(&fresh, 0, sizeof(fresh));
    http_da_save(mSoap, &fresh, mSoap->authrealm, mContext->username, mContext->password);
    onvifFreeDigestInfo(mContext->auth.digestInfo);
    *mContext->auth.digestInfo = fresh;
    mContext->auth.digestSaved = 1;
    http_da_restore(mSoap, mContext->auth.digestInfo);
    http_da_data *data = static_cast<http_da_data *>(soap_lookup_plugin(mSoap, HTTP_DA_ID));
    if (data != nullptr) {
        data->nc = 1; // a new nonce counts from 1
    }
    hooks->digestChallenge = false;
    return true;
}

int OnvifCall::finish(const char *callName, int rc)
{
    if (rc == SOAP_OK) {
        return 0;
    }
    // A camera that took the connection and then gave no HTTP answer (silent or hung up) is as
    // unreachable as one that refused it; the caller's time-out rules must see the same code. A cut
    // or broken answer stays gSOAP's own error.
    bool answered = mSoap->status >= 100 && mSoap->status < 600;
    // SOAP_EOF with status 0 becomes SOAP_TCP_ERROR, while SOAP_EOF after a status of 200 stays as
    // it is.
    if (rc == SOAP_EOF && !answered) {
        rc = SOAP_TCP_ERROR;
    }
    const char **code = soap_faultcode(mSoap);
    const char **text = soap_faultstring(mSoap);
    LOG_ERR("%s error no=%d %s %s", callName, rc, code != nullptr && *code != nullptr ? *code : "",
            text != nullptr && *text != nullptr ? *text : "");
    return rc;
}

int onvifGetCapabilities(OnvifContext *context)
{
    if (context == nullptr) {
        return -1;
    }
    char deviceAddress[ONVIF_XADDR_SIZE];
    formatServiceAddress(deviceAddress, context, "onvif/device_service");
    // Built from ip and port, not from the answer, so it is set even when the call fails.
    formatServiceAddress(context->thermalXaddr, context, "onvif/risethermal");

    // The answer's structures live in this object's context, so it has to stay in scope until the
    // addresses are copied.
    OnvifCall call(context);
    if (!call.ready()) {
        return -1;
    }
    _tds__GetCapabilities request;
    _tds__GetCapabilitiesResponse response;
    enum tt__CapabilityCategory all = tt__CapabilityCategory__All;
    request.__sizeCategory = 1;
    request.Category = &all;
    int rc = call.run("soap_call___tds__GetCapabilities", [&] {
        return soap_call___tds__GetCapabilities(call.soap(), deviceAddress, nullptr, &request, &response);
    });
    if (rc != 0) {
        return rc;
    }
    tt__Capabilities *caps = response.Capabilities;
    // A section the camera leaves out stays null, and its address in the context is then not
    // touched.
    tt__DeviceCapabilities *device = caps != nullptr ? caps->Device : nullptr;
    tt__EventCapabilities *events = caps != nullptr ? caps->Events : nullptr;
    tt__ImagingCapabilities *imaging = caps != nullptr ? caps->Imaging : nullptr;
    tt__MediaCapabilities *media = caps != nullptr ? caps->Media : nullptr;
    tt__PTZCapabilities *ptz = caps != nullptr ? caps->PTZ : nullptr;
    if (device != nullptr) {
        copyXaddr(context->deviceXaddr, device->XAddr);
    }
    // Without a Device section the address just used for this call replaces any older one. With a
    // section but no address, it is used only if the field is still empty.
    if (device == nullptr || (device->XAddr == nullptr && context->deviceXaddr[0] == '\0')) {
        copyString(context->deviceXaddr, deviceAddress, ONVIF_XADDR_SIZE);
    }
    if (events != nullptr) {
        copyXaddr(context->eventsXaddr, events->XAddr);
    }
    if (imaging != nullptr) {
        copyXaddr(context->imagingXaddr, imaging->XAddr);
    }
    if (media != nullptr) {
        copyXaddr(context->mediaXaddr, media->XAddr);
    }
    if (ptz != nullptr) {
        copyXaddr(context->ptzXaddr, ptz->XAddr);
    }

    bool sameNetwork = strstr(context->deviceXaddr, context->ip) != nullptr;
    if (sameNetwork && context->port != 80) {
        char portText[16];
        snprintf(portText, sizeof(portText), ":%d", context->port);
        sameNetwork = strstr(context->deviceXaddr, portText) != nullptr;
    }
    if (!sameNetwork) {
        LOG_INFO("============= The device is in different network, fix address. =============");
        struct {
            bool held;
            char *field;
        } fields[] = {{device != nullptr, context->deviceXaddr}, {events != nullptr, context->eventsXaddr},
                      {imaging != nullptr, context->imagingXaddr}, {media != nullptr, context->mediaXaddr},
                      {ptz != nullptr, context->ptzXaddr}};
        for (auto &entry : fields) {
            // Only sections present in this answer are repaired. A failed repair is logged and
            // leaves that address as it was, without failing the call.
            if (entry.held && onvifFixXaddr(entry.field, context->ip, context->port) != 0) {
                LOG_ERR("onvifFixXaddr %s fail", entry.field);
            }
        }
    }
    if (context->type == ONVIF_TYPE_PATTERN) {
        formatServiceAddress(context->extXaddr, context, "onvif/onvif_ext");
    }
    LOG_INFO("deviceXaddr    = %s", context->deviceXaddr);
    LOG_INFO("eventsXaddr    = %s", context->eventsXaddr);
    LOG_INFO("imagingXaddr   = %s", context->imagingXaddr);
    LOG_INFO("mediaXaddr     = %s", context->mediaXaddr);
    LOG_INFO("ptzXaddr       = %s", context->ptzXaddr);
    return 0;
}
