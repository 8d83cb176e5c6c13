// Salted password hashes of the web users; see PasswordHash.h.
#include "store/PasswordHash.h"

#include <cstdlib>
#include <cstring>
#include <crypt.h>

namespace {
constexpr const char *kPrefix = "$6$";
// Each base-64 character carries 6 bits, so 512 bits need 85.33 characters, rounded up to 86.
constexpr size_t kDigestLen = 86; // 512 bits in crypt's base-64
constexpr size_t kMaxSaltLen = 16;

bool isCryptChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '/';
}

// Reads the equality of two texts in a time that depends on the stored one's length only.
bool sameText(const char *given, const char *stored)
{
    size_t givenLen = strlen(given);
    size_t storedLen = strlen(stored);
    // A length difference is recorded before the loop, which runs over the stored text only: given
    // "abcd" against stored "abc" agrees at all three compared places and is refused through this
    // value alone. Being volatile, the result cannot be settled early by the compiler.
    volatile unsigned char diff = givenLen == storedLen ? 0 : 1;
    for (size_t i = 0; i < storedLen; i++) {
        unsigned char g = i < givenLen ? static_cast<unsigned char>(given[i]) : 0;
        diff = diff | (g ^ static_cast<unsigned char>(stored[i]));
    }
    return diff == 0;
}

// crypt's work area is about 32 kB: on the heap, wiped after use since it held the password.
struct CryptArea {
    // Zero-filled, as crypt wants its area before the first use. Null when memory runs out, so
    // callers test data before they use it.
    struct crypt_data *data = static_cast<struct crypt_data *>(calloc(1, sizeof(struct crypt_data)));
    ~CryptArea()
    {
        if (data != nullptr) {
            // A plain memset right before free could be dropped by the compiler as a dead store;
            // explicit_bzero is kept.
            explicit_bzero(data, sizeof(*data));
            free(data);
        }
    }
};
} // namespace

int hashPassword(const char *plain, char *out, size_t size)
{
    if (out == nullptr || size == 0) {
        return -1;
    }
    out[0] = '\0';
    if (plain == nullptr) {
        return -1;
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // No random bytes are passed, so the library draws the salt itself, and a count of 0 takes its
    // default cost.
    if (crypt_gensalt_rn(kPrefix, 0, nullptr, 0, setting, sizeof(setting)) == nullptr) {
        return -1;
    }
    CryptArea area;
    if (area.data == nullptr) {
        return -1;
    }
    const char *hash = crypt_rn(plain, setting, area.data, sizeof(*area.data));
    // The shape test keeps out a text that checkPassword would later take for a plain password.
    // Without a rounds part the longest hash is 3 + 16 + 1 + 86 = 106 characters, which fits
    // PASSWORD_HASH_SIZE with its terminator.
    if (hash == nullptr || !isPasswordHash(hash) || strlen(hash) >= size) {
        return -1;
    }
    strcpy(out, hash);
    return 0;
}

bool isPasswordHash(const char *text)
{
    if (text == nullptr || strncmp(text, kPrefix, strlen(kPrefix)) != 0) {
        return false;
    }
    const char *p = text + strlen(kPrefix);
    if (strncmp(p, "rounds=", 7) == 0) {
        p += 7;
        const char *digits = p;
        while (*p >= '0' && *p <= '9') {
            p++;
        }
        // At least one digit and the closing '$' are required, so "$6$rounds=$" is refused.
        if (p == digits || *p != '$') {
            return false;
        }
        p++;
    }
    size_t saltLen = 0;
    while (isCryptChar(p[saltLen])) {
        saltLen++;
    }
    // The salt may have 0 to 16 characters; a 17th, or an end without '$', refuses the text.
    if (saltLen > kMaxSaltLen || p[saltLen] != '$') {
        return false;
    }
    p += saltLen + 1;
    size_t digestLen = 0;
    while (isCryptChar(p[digestLen])) {
        digestLen++;
    }
    return digestLen == kDigestLen && p[digestLen] == '\0';
}

bool checkPassword(const char *plain, const char *stored)
{
    if (plain == nullptr || stored == nullptr) {
        return false;
    }
    if (!isPasswordHash(stored)) {
        return sameText(plain, stored);
    }
    CryptArea area;
    if (area.data == nullptr) {
        return false;
    }
    // The stored hash serves as the setting: crypt takes the rounds and salt from its front, so
    // the right password gives the same whole text again. The result may lie in area, so it is
    // compared before area is wiped.
    const char *hash = crypt_rn(plain, stored, area.data, sizeof(*area.data));
    return hash != nullptr && sameText(hash, stored);
}
