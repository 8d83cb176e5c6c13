// Making and freeing of the per-camera ONVIF context; see OnvifContext.h.
#include "camera/onvif/OnvifContext.h"

#include <cstdlib>

#include "httpda.h"

// Allocates a camera's context together with its digest record, both or neither, and later takes
// them apart again. calloc leaves every digest text pointer null, so a context that never met a
// challenge is destroyed the same way as one that did.
OnvifContext *onvifCreateContext()
{
    OnvifContext *context = static_cast<OnvifContext *>(calloc(1, sizeof(OnvifContext)));
    if (context == nullptr) {
        return nullptr;
    }
    context->auth.digestInfo = static_cast<http_da_info *>(calloc(1, sizeof(http_da_info)));
    if (context->auth.digestInfo == nullptr) {
        free(context);
        return nullptr;
    }
    return context;
}

void onvifFreeDigestInfo(http_da_info *info)
{
    if (info == nullptr) {
        return;
    }
    char **texts[] = {&info->authrealm, &info->userid, &info->passwd, &info->nonce,
                      &info->opaque, &info->qop, &info->alg};
    for (char **text : texts) {
        free(*text);
        *text = nullptr;
    }
}

void onvifDestroyContext(OnvifContext **context)
{
    if (context == nullptr || *context == nullptr) {
        return;
    }
    // The texts go first, while the record holding their pointers still exists.
    onvifFreeDigestInfo((*context)->auth.digestInfo);
    free((*context)->auth.digestInfo);
    free(*context);
    *context = nullptr;
}
