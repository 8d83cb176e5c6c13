// The fixed maps of a camera connection; see ConnectMaps.h.
#include "app/ConnectMaps.h"

#include "app/CodePairs.h"
#include "status/StatusCodes.h"
#include "common/CtrlCmd.h"

namespace {

// Results 1 and 12 share one state. A result without a row, such as 7, takes the fallback
// CONNECT_STATUS_FAIL in connectStatusOfResult.
const CodePair CONNECT_RESULTS[] = {
    {0, CONNECT_STATUS_SUCC},
    {1, CONNECT_STATUS_AUTH_FAIL}, // the camera answered with a SOAP fault
    {12, CONNECT_STATUS_AUTH_FAIL},
    {28, CONNECT_STATUS_TIMEOUT},
    {401, CONNECT_STATUS_UNAUTHORIZED},
};

// Positions start at 1 because 0 is the answer for a mode without a row. The second number of a
// row is the position, not the row's place: manual comes first here but is position 4.
const CodePair WHITE_BALANCE_POSITIONS[] = {
    {INQ_WB_MANUAL, 4},
    {INQ_WB_INDOOR, 1},
    {INQ_WB_OUTDOOR, 2},
    {INQ_WB_ONE_PUSH, 3},
};

const CodePair EXPOSURE_POSITIONS[] = {
    {INQ_AE_MANUAL, 1},
    {INQ_AE_SHUTTER_PRIORITY, 2},
    {INQ_AE_IRIS_PRIORITY, 3},
    {INQ_AE_BRIGHT, 4},
};

} // namespace

int connectStatusOfResult(int result)
{
    return lookupCodePair(CONNECT_RESULTS, result, CONNECT_STATUS_FAIL);
}

int whiteBalancePositionOf(int inquiry)
{
    return lookupCodePair(WHITE_BALANCE_POSITIONS, inquiry, 0);
}

int exposurePositionOf(int inquiry)
{
    return lookupCodePair(EXPOSURE_POSITIONS, inquiry, 0);
}
