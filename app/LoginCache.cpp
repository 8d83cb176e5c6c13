// Cache of verified web logins; see LoginCache.h.
#include "app/LoginCache.h"

#include <cstring>
#include <ctime>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>

#include "common/Utils.h"

namespace {

// Answers repeated logins from a small table guarded by one mutex. Lookup and store both compute
// the digest before taking the lock, then call followFile so that entries of a changed file are
// gone before the table is searched. Expiry uses monotonic milliseconds, so setting the wall clock
// neither prolongs nor shortens an entry.
long long nowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

} // namespace

LoginCache::LoginCache() : mKeyed(false)
{
    pthread_mutex_init(&mMutex, nullptr);
    memset(&mStamp, 0, sizeof(mStamp));
    memset(mEntries, 0, sizeof(mEntries));
    size_t got = 0;
    // getrandom may return fewer bytes than asked, so the loop continues from got. If it ends
    // short, mKeyed stays false and digestOf refuses, which makes find miss and store do nothing.
    while (got < sizeof(mKey)) {
        ssize_t n = getrandom(mKey + got, sizeof(mKey) - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    mKeyed = got == sizeof(mKey);
}

LoginCache::~LoginCache()
{
    // OPENSSL_cleanse is used because a plain memset just before destruction may be optimised
    // away.
    OPENSSL_cleanse(mKey, sizeof(mKey));
    OPENSSL_cleanse(mEntries, sizeof(mEntries));
    pthread_mutex_destroy(&mMutex);
}

bool LoginCache::digestOf(const char *name, const char *password, unsigned char out[32]) const
{
    if (!mKeyed || name == nullptr || password == nullptr) {
        return false;
    }
    // Name and password are each shorter than 32 bytes; the NUL between them keeps the pairs apart.
    unsigned char text[64];
    // The cap of 31 bounds the text at 31 + 1 + 31 = 63 bytes, within the 64-byte buffer.
    size_t nameLen = strnlen(name, 31);
    size_t passLen = strnlen(password, 31);
    memcpy(text, name, nameLen);
    text[nameLen] = 0;
    memcpy(text + nameLen + 1, password, passLen);
    unsigned int outLen = 0;
    unsigned char *md = HMAC(EVP_sha256(), mKey, sizeof(mKey), text, nameLen + 1 + passLen, out, &outLen);
    OPENSSL_cleanse(text, sizeof(text));
    return md != nullptr && outLen == 32;
}

// The caller holds mMutex. A path that cannot be read gives the all-zero stamp, equal to the
// initial one, so a file that stays absent clears nothing, while one that vanishes or appears
// does.
void LoginCache::followFile(const char *path)
{
    FileStamp now;
    memset(&now, 0, sizeof(now));
    struct stat st;
    if (path != nullptr && stat(path, &st) == 0) {
        now.present = true;
        now.dev = st.st_dev;
        now.ino = st.st_ino;
        now.size = st.st_size;
        now.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    if (now.present != mStamp.present || now.dev != mStamp.dev || now.ino != mStamp.ino || now.size != mStamp.size ||
        now.mtimeNs != mStamp.mtimeNs) {
        clearLocked();
        mStamp = now;
    }
}

bool LoginCache::find(const char *path, const char *name, const char *password, char *permission, int size)
{
    unsigned char digest[32];
    if (permission == nullptr || size < 1 || !digestOf(name, password, digest)) {
        return false;
    }
    bool found = false;
    long long now = nowMs();
    pthread_mutex_lock(&mMutex);
    followFile(path);
    // The loop runs on after a hit so that each lookup also wipes the expired entries. An entry
    // stored at 10000 expires at 40000 and is already dead at exactly 40000.
    for (Entry &e : mEntries) {
        if (e.expiresMs != 0 && e.expiresMs <= now) {
            memset(&e, 0, sizeof(e));
        }
        if (!found && e.expiresMs != 0 && CRYPTO_memcmp(e.digest, digest, sizeof(digest)) == 0) {
            copyString(permission, e.permission, size);
            found = true;
        }
    }
    pthread_mutex_unlock(&mMutex);
    OPENSSL_cleanse(digest, sizeof(digest));
    return found;
}

void LoginCache::store(const char *path, const char *name, const char *password, const char *permission)
{
    unsigned char digest[32];
    if (permission == nullptr || !digestOf(name, password, digest)) {
        return;
    }
    long long now = nowMs();
    pthread_mutex_lock(&mMutex);
    followFile(path);
    // The same login again, else a free or expired entry, else the one that expires first.
    Entry *slot = &mEntries[0];
    for (Entry &e : mEntries) {
        if (e.expiresMs != 0 && CRYPTO_memcmp(e.digest, digest, sizeof(digest)) == 0) {
            slot = &e;
            break;
        }
        // A free entry has expiresMs 0 and so counts as expired. With now 50000 and expiries
        // 60000, 55000, 0, 70000 the slot moves to 55000, then to 0, and stays. The search still
        // goes on, since a later match must be reused to avoid duplicates.
        if (e.expiresMs <= now || e.expiresMs < slot->expiresMs) {
            slot = &e;
        }
    }
    memcpy(slot->digest, digest, sizeof(digest));
    copyString(slot->permission, permission, static_cast<int>(sizeof(slot->permission)));
    // Only a store renews the lifetime; a hit in find does not extend it.
    slot->expiresMs = now + LOGIN_CACHE_TTL_MS;
    pthread_mutex_unlock(&mMutex);
    OPENSSL_cleanse(digest, sizeof(digest));
}

void LoginCache::clear()
{
    pthread_mutex_lock(&mMutex);
    clearLocked();
    pthread_mutex_unlock(&mMutex);
}

void LoginCache::clearLocked()
{
    // The caller holds mMutex. Zeroing also sets expiresMs to 0, which marks each entry free.
    OPENSSL_cleanse(mEntries, sizeof(mEntries));
}
