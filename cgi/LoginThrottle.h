// Throttling of failed web logins, so that guessing passwords over the network is impracticable while
// the owner can always log in from another address. What one run of a web program learns is kept for
// the next in a small table file in /tmp (gone at a restart), under a file lock.
//
// A login is counted per source address and user name, and also per source address alone (so that a
// guesser who changes the name still slows down). After LOGIN_FREE_FAILURES consecutive failures of one
// address and name (LOGIN_ADDRESS_FREE_FAILURES of one address), the next check waits
// LOGIN_DELAY_FIRST_MS after the last failure, doubling with each further failure up to
// LOGIN_DELAY_MAX_MS; a login asked for before that is turned away unchecked. Once delayed, only one
// check at a time is made; before that at most LOGIN_BURST, the requests behind one page. A success
// clears its address and name (the address's count only ages). Entries unused for LOGIN_FORGET_MS are
// forgotten.
#pragma once

#include <cstdint>

#define LOGIN_FREE_FAILURES 3
#define LOGIN_ADDRESS_FREE_FAILURES 30
#define LOGIN_DELAY_FIRST_MS 1000
#define LOGIN_DELAY_MAX_MS 30000
#define LOGIN_BURST 8
#define LOGIN_FORGET_MS (15 * 60 * 1000)
// A check not reported within this time (its program died) no longer counts as running.
#define LOGIN_PENDING_MS 15000
#define LOGIN_THROTTLE_ENTRIES 512

// One login being checked: what it was admitted as, to report its outcome.
struct LoginTicket {
    bool admitted = false;
    bool tracked = false; // false when the table could not be had: nothing is throttled
    char address[48] = {};
    char username[32] = {};
};

// Whether a check of this login may be made at nowMs (milliseconds of CLOCK_MONOTONIC): 0, with the
// ticket filled; otherwise the seconds after which one may (at least 1), and the login must be turned
// away without being checked. Without a usable table file every login is admitted.
int loginThrottleAdmit(const char *path, const char *address, const char *username, int64_t nowMs,
                       LoginTicket *ticket);

// The outcome of an admitted check: success (the password was right) or a failure.
void loginThrottleReport(const char *path, LoginTicket *ticket, bool success, int64_t nowMs);

// An admitted check that could not be made (the controller did not answer): counts as nothing.
void loginThrottleAbandon(const char *path, LoginTicket *ticket, int64_t nowMs);
