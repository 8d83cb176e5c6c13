// Choice tables of the menus; see MenuOption.h.
#include "ui/MenuOption.h"

#include "store/DeviceInfo.h"

// Maps the choices made on the device pages to the protocol, baud and address-type values that get
// stored. MenuInputEditor::storeField passes one table, its row count and the chosen option to the
// lookup.
const MenuOptionValue PROTOCOL_OPTION_TABLE[] = {
    {OPT_PROTO_ONVIF, PROTOCOL_ONVIF},
    {OPT_PROTO_VISCA_UDP, PROTOCOL_VISCA_UDP},
    {OPT_PROTO_VISCA_TCP, PROTOCOL_VISCA_TCP},
    {OPT_PROTO_VISCA_WEBSOCKET, PROTOCOL_VISCA_WEBSOCKET},
    {OPT_PROTO_SONY_VISCA_UDP, PROTOCOL_SONY_VISCA_UDP},
    {OPT_PROTO_VISCA, PROTOCOL_VISCA},
    {OPT_PROTO_PELCOD, PROTOCOL_PELCOD},
    {OPT_PROTO_PELCOP, PROTOCOL_PELCOP},
};
// Counted here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere.
const int PROTOCOL_OPTION_TABLE_ROWS = sizeof(PROTOCOL_OPTION_TABLE) / sizeof(PROTOCOL_OPTION_TABLE[0]);

const MenuOptionValue BAUD_OPTION_TABLE[] = {
    {BAUD_OPTION_1200, 1200},   {BAUD_OPTION_2400, 2400},   {BAUD_OPTION_4800, 4800},
    {BAUD_OPTION_9600, 9600},   {BAUD_OPTION_19200, 19200}, {BAUD_OPTION_38400, 38400},
    {BAUD_OPTION_115200, 115200},
};
const int BAUD_OPTION_TABLE_ROWS = sizeof(BAUD_OPTION_TABLE) / sizeof(BAUD_OPTION_TABLE[0]);

const MenuOptionValue ADDRESS_TYPE_OPTION_TABLE[] = {
    {OPT_ADDR_IP, DOMAIN_TYPE_IP},
    {OPT_ADDR_DOMAIN, DOMAIN_TYPE_DOMAIN_NAME},
};
const int ADDRESS_TYPE_OPTION_TABLE_ROWS = sizeof(ADDRESS_TYPE_OPTION_TABLE) / sizeof(ADDRESS_TYPE_OPTION_TABLE[0]);

// Scans in order and returns the first match. Where the fallback is itself a valid value, such as
// 9600, the caller cannot tell a miss from a hit.
int lookupMenuOption(const MenuOptionValue *table, int rows, int option, int fallback)
{
    for (int i = 0; i < rows; i++) {
        if (table[i].option == option) {
            return table[i].value;
        }
    }
    return fallback;
}
