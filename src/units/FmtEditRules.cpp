/*
 * Rules for the formatted edit field: choosing how a shown number is formatted, clamping a display
 * value into a range with a 0.5 % tolerance, and vetting text inserted into a real-number field so
 * that no number gains a second decimal point or one in its exponent.
 */
#include "FmtEditRules.h"

#include <algorithm>
#include <cmath>

std::string FormatRealValue(long double shown, std::string_view format, TFormatType formatType,
                            int sigDigs, int fmtDecimals)
{
    switch (formatType) {
    case ft_Auto:
        return Format(SigDigsFormat(sigDigs, 12, shown), {shown});
    case ft_AutoOverride:
        // With fmtDecimals 1 the threshold is 10: 9.87 uses the significant-digits format, 12.3
        // the field's own format, and any negative value the former.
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
    // Bounds within 1e-5 of each other, or both zero, mean no range.
    if (std::fabs(lo - hi) < 1e-5L || (lo == 0 && hi == 0))
        return true;
    // The tolerance is relative to the bound: with lo 100, 99.6 is 0.4 % off and kept, while 99 is
    // 1 % off and becomes 100; a lower bound of 0 corrects any value below it.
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

namespace {

// At most one decimal point, and none in the exponent.
bool separatorsFit(std::string_view number)
{
    int points = 0;
    bool exponent = false;
    for (char c : number) {
        // After an exponent mark any point fails, even the first one.
        if (c == 'e' || c == 'E')
            exponent = true;
        else if (c == '.' && (exponent || ++points > 1))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> RealNumberInsertion(std::string_view before, std::string_view inserted,
                                               std::string_view after, bool pair)
{
    std::string piece(inserted);
    std::replace(piece.begin(), piece.end(), ',', '.');
    // Without a point the inserted text cannot break a number; any comma has already become a
    // point.
    if (piece.find('.') == std::string::npos)
        return piece;
    const std::string result = std::string(before) + piece + std::string(after);
    const std::string_view whole(result);
    // In a pair each side of the first slash is checked alone: "1.5/2.5" fits, "1.5.2/3" does not.
    const size_t slash = pair ? whole.find('/') : std::string_view::npos;
    const bool fits = slash == std::string_view::npos
                          ? separatorsFit(whole)
                          : separatorsFit(whole.substr(0, slash))
                                && separatorsFit(whole.substr(slash + 1));
    if (!fits)
        return std::nullopt;
    return piece;
}
