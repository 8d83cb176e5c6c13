// The shared CCTV table; see CctvTable.h.
#include "store/CctvTable.h"

#include "common/Utils.h"
#include "store/DeviceColumnText.h"
#include "store/DeviceInfo.h"

// Converts one text cell of a CCTV_DEVICES row into its DeviceInfo field, numbers through
// columnNumber and texts through a copy bounded by the field's own size. DOMAIN_TYPE and
// DEVICE_TYPE reach the default, which leaves d untouched, so the caller must handle them itself.
bool readCctvCommonColumn(DeviceInfo *d, int column, const char *v)
{
    switch (column) {
    case CCTV_COL_ID: d->id = columnNumber(v); return true;
    case CCTV_COL_IP: copyString(d->ip, v, sizeof(d->ip)); return true;
    case CCTV_COL_CTRL_PORT: d->ctrlPort = columnNumber(v); return true;
    case CCTV_COL_CTRL_USERNAME: copyString(d->ctrlUsername, v, sizeof(d->ctrlUsername)); return true;
    case CCTV_COL_CTRL_PASSWORD: copyString(d->ctrlPassword, v, sizeof(d->ctrlPassword)); return true;
    case CCTV_COL_CHANNEL: d->channel = columnNumber(v); return true;
    case CCTV_COL_ADDRESS: d->address = columnNumber(v); return true;
    case CCTV_COL_BAUDRATE: d->baudrate = columnNumber(v); return true;
    default: return false;
    }
}
