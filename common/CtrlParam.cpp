// Helpers over the control parameter block; see CtrlParam.h.
#include "common/CtrlParam.h"

#include <cmath>

void setInquiryResult(CtrlParam *param, int value)
{
    if (param != nullptr) {
        param->result = value;
    }
}

float clampCtrlFloat(float value, float limit)
{
    if (std::isnan(value) || value <= 0.0f) {
        return 0.0f;
    }
    if (value > limit) {
        return limit;
    }
    return value;
}
