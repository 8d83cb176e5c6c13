// The CCTV_DEVICES table that the network and the serial CCTV stores share: its column list and the
// statements both run.
#pragma once

#define CCTV_COLUMNS "ID, IP, CTRL_PORT, CTRL_USERNAME, CTRL_PASSWORD, CHANNEL, ADDRESS, BAUDRATE, DOMAIN_TYPE, DEVICE_TYPE"

// Row positions of CCTV_COLUMNS.
enum CctvColumn {
    CCTV_COL_ID, CCTV_COL_IP, CCTV_COL_CTRL_PORT, CCTV_COL_CTRL_USERNAME, CCTV_COL_CTRL_PASSWORD, CCTV_COL_CHANNEL,
    CCTV_COL_ADDRESS, CCTV_COL_BAUDRATE, CCTV_COL_DOMAIN_TYPE, CCTV_COL_DEVICE_TYPE,
};

#define CCTV_SELECT_BY_ID_SQL "SELECT " CCTV_COLUMNS " FROM CCTV_DEVICES WHERE ID = ?1 ORDER BY ID"
#define CCTV_DELETE_SQL "DELETE FROM CCTV_DEVICES WHERE ID = ?1"

struct DeviceInfo;

// Reads the columns ID..BAUDRATE, which both CCTV stores read alike; false for any other column.
bool readCctvCommonColumn(DeviceInfo *d, int column, const char *text);
