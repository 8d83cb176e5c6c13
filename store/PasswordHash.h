// Web-user passwords as they are kept in web.xml: crypt's salted SHA-512 form ("$6$salt$hash"), one word
// of the crypt alphabet, so the text reading of the file keeps it whole. Files written before hashing
// hold the plain word; such a value is still recognised so that its account can log in once.
#pragma once

#include <cstddef>

// Room for a hash made by hashPassword, terminator included.
constexpr size_t PASSWORD_HASH_SIZE = 128;

// A fresh salt from the system's random source and the hash of plain into out: 0, or -1 (out untouched
// beyond its first byte, which is cleared) when no salt or hash could be made or out is too small.
int hashPassword(const char *plain, char *out, size_t size);

// True when text has the shape of a SHA-512 crypt hash; anything else in a password element is a
// plain value left by an older file.
bool isPasswordHash(const char *text);

// True when plain is the password that stored holds, stored being a hash or a plain value. The
// comparison takes the same time wherever the texts differ.
bool checkPassword(const char *plain, const char *stored);
