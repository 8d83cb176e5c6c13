// Web requests of the camera list: read (sorted by camera number, passwords masked), store and delete,
// and the request types this edition does not serve. They run on CGI_SERVER; the store is used under
// the component read lock, and the LCD is told only after the lock is released.
#include "app/Keyboard.h"
#include "app/KeyboardVideoConf.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/CgiServer.h"
#include "common/LockGuard.h"
#include "common/Log.h"
#include "status/CgiPayloads.h"
#include "status/SysStatus.h"
#include "store/Database.h"
#include "store/DatabaseVideoConf.h"

namespace {

// A new camera's speeds; a stored camera keeps its own, which only the keypad changes.
const int kNewPanSpeed = 24;
const int kNewTiltSpeed = 20;
const int kNewZoomSpeed = 7;

// Only moves the pointer past the header; callers first make sure through recordsIn that a record
// follows.
const unsigned char *payloadOf(const void *message)
{
    return static_cast<const unsigned char *>(message) + CGI_MSG_HEADER_LEN;
}

// Counts whole records and drops a partial one: 10 bytes of 4-byte ids give 2. The comparison
// comes first because a negative difference would turn into a huge unsigned number in the division
// by a size_t, and so into a wrong count.
int recordsIn(int len, size_t recordSize)
{
    return len > CGI_MSG_HEADER_LEN ? static_cast<int>((len - CGI_MSG_HEADER_LEN) / recordSize) : 0;
}

// Stable: a record moves before another only when its camera number is smaller.
void sortByChannel(DeviceInfo *list, int count)
{
    // An insertion sort: channels 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. With a count of 0 or 1
    // the loop does not run, so the list may then be null.
    for (int i = 1; i < count; i++) {
        DeviceInfo moving = list[i];
        int j = i - 1;
        // The comparison is strict, so cameras with equal numbers keep the order the store gave
        // them.
        while (j >= 0 && list[j].channel > moving.channel) {
            list[j + 1] = list[j];
            j--;
        }
        list[j + 1] = moving;
    }
}

// The two pages on which a notice about the current camera is shown; the store and delete requests
// stay silent on any other.
bool showsControlPage(SysStatus *status)
{
    int page = status->getPage();
    return page == MENU_PAGE_CONTROL || page == MENU_PAGE_RESERVED_1;
}

int refuse(int clientFd, void *message)
{
    return replyCgiMessage(clientFd, message, false, CGI_ERR_GENERAL);
}

} // namespace

// Hooks of other editions: this one serves none of them.
int Keyboard::onCgiGetDevices(int clientFd, void *message, int) { return refuse(clientFd, message); }
int Keyboard::onCgiGetDevicesByIP(int clientFd, void *message, int) { return refuse(clientFd, message); }
int Keyboard::onCgiGetDevicesByChannel(int clientFd, void *message, int) { return refuse(clientFd, message); }
int Keyboard::onCgiReserved17(int clientFd, void *message, int) { return refuse(clientFd, message); }
int Keyboard::onCgiAddOnvifDevices(int clientFd, void *message, int) { return refuse(clientFd, message); }
int Keyboard::onCgiReserved22(int clientFd, void *message, int) { return refuse(clientFd, message); }
int Keyboard::onCgiSetDevices(int clientFd, void *message, int) { return refuse(clientFd, message); }

// The store hands over an array that is freed here on both ways out. Sorting and masking change
// this array alone, not the stored cameras.
int KeyboardVideoConf::onCgiGetDevices(int clientFd, void *message, int len)
{
    (void)len;
    DeviceInfo *list = nullptr;
    int count = 0;
    // Stays -1 when there is no database, so that case is answered like a failed read.
    int rc = -1;
    {
        // Held for the read only, so a slow client cannot keep the lock while the reply is sent.
        ReadLockGuard guard(&mRwLock);
        if (mDatabase != nullptr) {
            rc = mDatabase->getDevice(&list, &count);
        }
    }
    if (rc < 0) {
        free(list);
        return replyCgiMessage(clientFd, message, false, CGI_ERR_GET_DEVICE);
    }
    if (list == nullptr) {
        // A successful read without an array is an empty list: with a count of 0 the loops are
        // skipped and the reply has no payload.
        count = 0;
    }
    sortByChannel(list, count);
    for (int i = 0; i < count; i++) {
        // onCgiSetDevices recognises this mask when the page sends a camera back unchanged, and
        // puts the stored password in its place.
        maskCgiPassword(list[i].ctrlPassword, sizeof(list[i].ctrlPassword));
        maskCgiPassword(list[i].rtspPassword, sizeof(list[i].rtspPassword));
    }
    rc = replyCgiMessage(clientFd, message, true, 0, list, count * static_cast<int>(sizeof(DeviceInfo)));
    free(list);
    return rc;
}

// Stores the whole batch or nothing: check each record, complete each from the store, then write
// them in one call. The reply and the notice on the LCD follow once the lock is released.
int KeyboardVideoConf::onCgiSetDevices(int clientFd, void *message, int len)
{
    int n = recordsIn(len, sizeof(DeviceInfo));
    if (n <= 0) {
        return refuse(clientFd, message);
    }
    // The records are edited before they are stored, and the message need not be aligned for them,
    // so they are copied first.
    std::vector<DeviceInfo> records(static_cast<size_t>(n));
    memcpy(static_cast<void *>(records.data()), payloadOf(message), sizeof(DeviceInfo) * static_cast<size_t>(n));

    int rc = -1;
    {
        ReadLockGuard guard(&mRwLock);
        bool accepted = mDatabase != nullptr;
        // Every record or none: the store alone would skip a bad one of several and report success.
        for (int i = 0; accepted && i < n; i++) {
            // The first record refused clears accepted, which ends this loop and skips both the
            // second loop and the write.
            accepted = DatabaseVideoConf::checkData(&records[static_cast<size_t>(i)]) == 0;
        }
        for (int i = 0; accepted && i < n; i++) {
            DeviceInfo *d = &records[static_cast<size_t>(i)];
            DeviceInfo stored;
            memset(static_cast<void *>(&stored), 0, sizeof(stored));
            // Negative is a failed lookup, 0 an unknown camera. A failed lookup refuses the whole
            // batch, because treating the camera as new would overwrite its speeds with the
            // defaults.
            int rows = mDatabase->getDeviceByChannel(&stored, d->channel);
            if (rows < 0) {
                accepted = false;
            } else if (rows > 0 && stored.channel == d->channel) {
                // Speeds sent by the page are discarded in favour of the stored ones.
                d->panSpeed = stored.panSpeed;
                d->tiltSpeed = stored.tiltSpeed;
                d->zoomSpeed = stored.zoomSpeed;
                // A password that still equals the mask was not edited, so the stored one is kept;
                // any other text is taken as the new password. Without this the mask itself would
                // be saved.
                if (isCgiPasswordMask(d->ctrlPassword, sizeof(d->ctrlPassword))) {
                    memcpy(d->ctrlPassword, stored.ctrlPassword, sizeof(d->ctrlPassword));
                }
                if (isCgiPasswordMask(d->rtspPassword, sizeof(d->rtspPassword))) {
                    memcpy(d->rtspPassword, stored.rtspPassword, sizeof(d->rtspPassword));
                }
            } else {
                d->panSpeed = kNewPanSpeed;
                d->tiltSpeed = kNewTiltSpeed;
                d->zoomSpeed = kNewZoomSpeed;
            }
        }
        if (accepted) {
            // The length is given in bytes, not in records.
            rc = mDatabase->addDevice(records.data(), static_cast<unsigned>(sizeof(DeviceInfo) * records.size()));
        }
    }
    replyCgiMessage(clientFd, message, rc == 0, CGI_ERR_ADD_DEVICE);
    // The notice asks for a reconnection, so it is shown only if the batch was stored and holds
    // the camera in use.
    if (rc == 0 && containsCurrentDevice(records.data(), n) && showsControlPage(mStatus)) {
        refreshUi(REFRESH_PLEASE_RECONNECT_THE_DEVICE, nullptr, 0);
    }
    return rc == 0 ? 0 : -1;
}

// Returns 0 or the error code that the reply should carry, so the caller can pass the result
// straight on. It takes no lock itself; onCgiDelDev holds the read lock around it.
int delDev(Database *database, int count, const int32_t *ids)
{
    if (database == nullptr || ids == nullptr || count <= 0) {
        return CGI_ERR_GENERAL;
    }
    std::vector<DeviceInfo> records(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        DeviceInfo *d = &records[static_cast<size_t>(i)];
        memset(static_cast<void *>(d), 0, sizeof(*d));
        // Deletion takes full camera records, but only the id is filled in: ids 4 and 9 become two
        // records that are otherwise zero.
        d->id = ids[i];
    }
    if (database->deleteDevice(records.data(), static_cast<unsigned>(sizeof(DeviceInfo) * records.size())) != 0) {
        LOG_ERR("delete fail");
        return CGI_ERR_DEL_DEVICE;
    }
    return 0;
}

// The ids are copied out of the message because they are needed twice: for the deletion, and
// afterwards to see whether the camera in use was among them.
int Keyboard::onCgiDelDev(int clientFd, void *message, int len)
{
    int n = recordsIn(len, sizeof(int32_t));
    if (n <= 0) {
        return refuse(clientFd, message);
    }
    std::vector<int32_t> ids(static_cast<size_t>(n));
    memcpy(ids.data(), payloadOf(message), sizeof(int32_t) * ids.size());
    int rc;
    {
        ReadLockGuard guard(&mRwLock);
        rc = delDev(mDatabase, n, ids.data());
    }
    replyCgiMessage(clientFd, message, rc == 0, rc);
    // Only a camera that is gone is said to be.
    if (rc == 0 && containsCurrentDeviceId(ids.data(), n) && showsControlPage(mStatus)) {
        refreshUi(REFRESH_DEV_HAS_BEEN_DELETED, nullptr, 0);
    }
    return rc == 0 ? 0 : -1;
}

// Compares database ids, not camera numbers. A null or empty list contains nothing.
bool Keyboard::containsCurrentDeviceId(const int32_t *ids, int count)
{
    if (ids == nullptr || count <= 0) {
        return false;
    }
    int current = mStatus->getCurrentDeviceId();
    for (int i = 0; i < count; i++) {
        if (ids[i] == current) {
            return true;
        }
    }
    return false;
}

// True only for a lookup that found at least one row. A null address, an absent database and a
// failed lookup all give false, so false does not prove that the address is unused.
bool Keyboard::isDeviceIpStored(const char *ip)
{
    if (ip == nullptr) {
        return false;
    }
    DeviceInfo found;
    // Lives until the return expression has been evaluated, so the lock covers both the null test
    // and the lookup.
    ReadLockGuard guard(&mRwLock);
    return mDatabase != nullptr && mDatabase->getDeviceByIP(&found, ip) >= 1;
}
