// Recently verified web logins, so that the burst of requests behind one page pays the password hash
// once. An entry is keyed by a keyed hash (HMAC-SHA256 under a random key of this process) of the name
// and password, never by the password itself; it lives LOGIN_CACHE_TTL_MS, and every entry goes when
// the web-user file changes (a settings write replaces the file) or clear() is called.
#pragma once

#include <cstdint>
#include <pthread.h>
#include <sys/types.h>

#define LOGIN_CACHE_TTL_MS 30000
#define LOGIN_CACHE_ENTRIES 8

class LoginCache {
public:
    LoginCache();
    ~LoginCache();
    LoginCache(const LoginCache &) = delete;
    LoginCache &operator=(const LoginCache &) = delete;

    // True, with the account's permission in permission (size bytes), for a live entry of name and
    // password while the file at path is the one they were verified against.
    bool find(const char *path, const char *name, const char *password, char *permission, int size);
    // Remembers a login just verified against the file at path.
    void store(const char *path, const char *name, const char *password, const char *permission);
    void clear();

private:
    struct Entry {
        unsigned char digest[32];
        char permission[32];
        long long expiresMs; // 0: free
    };
    struct FileStamp {
        dev_t dev;
        ino_t ino;
        off_t size;
        long long mtimeNs;
        bool present;
    };
    bool digestOf(const char *name, const char *password, unsigned char out[32]) const;
    // Empties the entries when the file is no longer the one they belong to.
    void followFile(const char *path);
    void clearLocked();

    pthread_mutex_t mMutex;
    bool mKeyed; // false when no random key could be had: nothing is cached
    unsigned char mKey[32];
    FileStamp mStamp;
    Entry mEntries[LOGIN_CACHE_ENTRIES];
};
