// The fixed maps of a camera connection: the factory's result to the connection state kept in
// SysStatus, and the camera's reported white-balance and exposure modes to the positions of the two
// mode cycles of the control page, so that the next press of a cycle key sends the mode that follows
// the camera's present one.
#pragma once

// createConnect's result (0, 1 and 12 SOAP faults, 28 no answer, 401 refused, anything else) to a
// ConnectStatus.
int connectStatusOfResult(int result);
// An InquiryResult to the white-balance cycle position (0 for a mode outside the cycle).
int whiteBalancePositionOf(int inquiry);
// An InquiryResult to the exposure cycle position (0 for a mode outside the cycle).
int exposurePositionOf(int inquiry);
