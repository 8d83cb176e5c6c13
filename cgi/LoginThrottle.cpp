// Throttling of failed web logins; see LoginThrottle.h.
#include "cgi/LoginThrottle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Entry {
    char address[48];
    char username[32]; // empty: the entry of the address alone
    int32_t failures;  // consecutive failed checks
    int32_t pending;   // checks admitted and not yet reported
    int64_t nextMs;    // no check before this once failures reach the free allowance
    int64_t pendingUntilMs;
    int64_t lastMs; // 0: a free entry
};

constexpr size_t kTableSize = sizeof(Entry) * LOGIN_THROTTLE_ENTRIES;

// The table file mapped under its lock; empty when it cannot be had.
class Table {
public:
    explicit Table(const char *path)
    {
        mFd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        struct stat st;
        // Only a plain file of this user: nobody else may plant or read the counts.
        if (mFd < 0 || flock(mFd, LOCK_EX) != 0 || fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() ||
            (st.st_size < static_cast<off_t>(kTableSize) && ftruncate(mFd, static_cast<off_t>(kTableSize)) != 0)) {
            fprintf(stderr, "login throttle: %s unusable: %s\n", path, strerror(errno));
            return;
        }
        void *map = mmap(nullptr, kTableSize, PROT_READ | PROT_WRITE, MAP_SHARED, mFd, 0);
        if (map == MAP_FAILED) {
            fprintf(stderr, "login throttle: mmap %s: %s\n", path, strerror(errno));
            return;
        }
        mEntries = static_cast<Entry *>(map);
    }
    ~Table()
    {
        if (mEntries != nullptr) {
            munmap(mEntries, kTableSize);
        }
        if (mFd >= 0) {
            close(mFd); // also releases the lock
        }
    }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    bool usable() const { return mEntries != nullptr; }

    // The entry of address and username, made (over a free or the least useful one) when missing; never
    // the entry avoid.
    Entry *find(const char *address, const char *username, int64_t now, const Entry *avoid = nullptr)
    {
        Entry *victim = nullptr;
        for (int i = 0; i < LOGIN_THROTTLE_ENTRIES; i++) {
            Entry *e = &mEntries[i];
            if (e->lastMs != 0 && strncmp(e->address, address, sizeof(e->address)) == 0 &&
                strncmp(e->username, username, sizeof(e->username)) == 0) {
                age(e, now);
                return e;
            }
            if (e != avoid && (victim == nullptr || lessUseful(e, victim, now))) {
                victim = e;
            }
        }
        memset(victim, 0, sizeof(*victim));
        snprintf(victim->address, sizeof(victim->address), "%s", address);
        snprintf(victim->username, sizeof(victim->username), "%s", username);
        victim->lastMs = now;
        return victim;
    }

private:
    static bool forgotten(const Entry *e, int64_t now) { return e->lastMs == 0 || now - e->lastMs > LOGIN_FORGET_MS; }

    // A forgotten entry starts again; checks whose program never reported no longer count.
    static void age(Entry *e, int64_t now)
    {
        if (forgotten(e, now)) {
            e->failures = 0;
            e->pending = 0;
            e->nextMs = 0;
        }
        if (e->pending > 0 && now >= e->pendingUntilMs) {
            e->pending = 0;
        }
    }

    // Which entry to give up first when the table is full: a forgotten one, then one without failures
    // (losing it loosens nothing), then the one whose delay ends first. So a guesser cannot push his
    // own delayed entry out with entries of other names that are delayed less.
    static bool lessUseful(const Entry *a, const Entry *b, int64_t now)
    {
        bool fa = forgotten(a, now);
        bool fb = forgotten(b, now);
        if (fa != fb) {
            return fa;
        }
        if (fa) {
            return false;
        }
        if ((a->failures == 0) != (b->failures == 0)) {
            return a->failures == 0;
        }
        return a->failures == 0 ? a->lastMs < b->lastMs : a->nextMs < b->nextMs;
    }

    int mFd = -1;
    Entry *mEntries = nullptr;
};

int64_t delayAfter(int32_t failures, int32_t free)
{
    if (failures < free) {
        return 0;
    }
    int64_t delay = LOGIN_DELAY_FIRST_MS;
    for (int32_t i = free; i < failures && delay < LOGIN_DELAY_MAX_MS; i++) {
        delay *= 2;
    }
    return delay < LOGIN_DELAY_MAX_MS ? delay : LOGIN_DELAY_MAX_MS;
}

// 0 when e admits a check at now, else the milliseconds to wait.
int64_t waitOf(const Entry *e, int32_t free, int64_t now)
{
    bool delayed = e->failures >= free;
    if (delayed && now < e->nextMs) {
        return e->nextMs - now;
    }
    if (e->pending >= (delayed ? 1 : LOGIN_BURST)) {
        return 1000; // a check of this login is running: ask again shortly
    }
    return 0;
}

void admitted(Entry *e, int64_t now)
{
    e->pending++;
    e->pendingUntilMs = now + LOGIN_PENDING_MS;
    e->lastMs = now;
}

void finished(Entry *e, int64_t now)
{
    if (e->pending > 0) {
        e->pending--;
    }
    e->lastMs = now;
}

void failed(Entry *e, int32_t free, int64_t now)
{
    finished(e, now);
    if (e->failures < INT32_MAX) {
        e->failures++;
    }
    e->nextMs = now + delayAfter(e->failures, free);
}

} // namespace

int loginThrottleAdmit(const char *path, const char *address, const char *username, int64_t nowMs,
                       LoginTicket *ticket)
{
    *ticket = LoginTicket();
    snprintf(ticket->address, sizeof(ticket->address), "%s", address != nullptr ? address : "");
    snprintf(ticket->username, sizeof(ticket->username), "%s", username != nullptr ? username : "");
    Table table(path);
    if (!table.usable()) {
        ticket->admitted = true;
        return 0;
    }
    Entry *pair = table.find(ticket->address, ticket->username, nowMs);
    Entry *whole = table.find(ticket->address, "", nowMs, pair);
    int64_t wait = waitOf(pair, LOGIN_FREE_FAILURES, nowMs);
    int64_t wholeWait = waitOf(whole, LOGIN_ADDRESS_FREE_FAILURES, nowMs);
    wait = wait > wholeWait ? wait : wholeWait;
    if (wait > 0) {
        return static_cast<int>((wait + 999) / 1000);
    }
    admitted(pair, nowMs);
    admitted(whole, nowMs);
    ticket->admitted = true;
    ticket->tracked = true;
    return 0;
}

namespace {

// Runs finish on the two entries of an admitted, tracked ticket, once.
template <typename Finish> void finishTicket(const char *path, LoginTicket *ticket, int64_t nowMs, Finish finish)
{
    if (!ticket->admitted || !ticket->tracked) {
        return;
    }
    ticket->admitted = false;
    Table table(path);
    if (!table.usable()) {
        return;
    }
    Entry *pair = table.find(ticket->address, ticket->username, nowMs);
    finish(pair, table.find(ticket->address, "", nowMs, pair));
}

} // namespace

void loginThrottleReport(const char *path, LoginTicket *ticket, bool success, int64_t nowMs)
{
    finishTicket(path, ticket, nowMs, [success, nowMs](Entry *pair, Entry *whole) {
        if (success) {
            finished(pair, nowMs);
            pair->failures = 0;
            pair->nextMs = 0;
            finished(whole, nowMs);
        } else {
            failed(pair, LOGIN_FREE_FAILURES, nowMs);
            failed(whole, LOGIN_ADDRESS_FREE_FAILURES, nowMs);
        }
    });
}

void loginThrottleAbandon(const char *path, LoginTicket *ticket, int64_t nowMs)
{
    finishTicket(path, ticket, nowMs, [nowMs](Entry *pair, Entry *whole) {
        finished(pair, nowMs);
        finished(whole, nowMs);
    });
}
