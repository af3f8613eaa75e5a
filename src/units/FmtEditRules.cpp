#include "FmtEditRules.h"

#include <cmath>

std::string FormatRealValue(long double shown, std::string_view format, TFormatType formatType,
                            int sigDigs, int fmtDecimals)
{
    switch (formatType) {
    case ft_Auto:
        return Format(SigDigsFormat(sigDigs, 12, shown), {shown});
    case ft_AutoOverride:
        if (std::pow(10.0L, 2 - fmtDecimals) > shown)
            return Format(SigDigsFormat(sigDigs, 12, shown), {shown});
        return Format(format, {shown});
    case ft_Fixed:
    case ft_Manual:
    default:
        return Format(format, {shown});
    }
}

bool CheckRangeValue(double &value, long double lo, long double hi)
{
    if (std::fabs(lo - hi) < 1e-5L || (lo == 0 && hi == 0))
        return true;
    if (value < lo && (lo == 0 || std::fabs((lo - value) / lo) > 0.005L)) {
        value = static_cast<double>(lo);
        return false;
    }
    if (value > hi && (hi == 0 || std::fabs((value - hi) / hi) > 0.005L)) {
        value = static_cast<double>(hi);
        return false;
    }
    return true;
}
