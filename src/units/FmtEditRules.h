#pragma once

// The formatted edit field's rules for real numbers as plain functions: how a value in display
// units becomes the text the field shows, and how a typed value is kept within the field's
// range. The field (TxFmtEdit) calls them, and so does code that must round or clamp a value
// exactly as such a field would without having one (the composite calculation's result fields
// and layer thicknesses).

#include "NumberText.h"

#include <optional>
#include <string>
#include <string_view>

// The text a real-number field shows for `shown`, a value in display units, by its format type:
// ft_Fixed and ft_Manual through `format`; ft_Auto through SigDigsFormat(sigDigs, 12, shown);
// ft_AutoOverride as ft_Auto when 10 to the power (2 - fmtDecimals) is greater than the value
// (so always for negative values), else as ft_Fixed. `fmtDecimals` is FormatDecimals of the
// format as the field last worked it out. Raises EConvertError when the format does not take a
// real.
std::string FormatRealValue(long double shown, std::string_view format, TFormatType formatType,
                            int sigDigs, int fmtDecimals);

// Keeps `value`, in display units, within the bounds `lo` and `hi`, also in display units. The
// range is off when the bounds differ by less than 1e-5 or are both 0. Below a non-zero `lo` by
// at most 0.5 % of it, or above a non-zero `hi` by at most 0.5 % of it, the value passes
// unchanged; further out (or beyond a zero bound) it becomes the nearer bound and the result is
// false.
bool CheckRangeValue(double &value, long double lo, long double hi);

// Text the user puts into a real-number field (a float or pair format) by typing or pasting, in
// place of the selection. Our numbers never hold thousands separators, so a comma is the decimal
// point: the result is the text to insert with its commas turned into points. Nothing when the
// insertion would give one of the field's numbers a second decimal separator, or one in its
// exponent: such text would otherwise be read as another number. `before` and `after` are the
// field's text on either side of the selection; `pair` for a pair format, whose two numbers are
// split at the first "/". Text that brings no separator is never refused.
std::optional<std::string> RealNumberInsertion(std::string_view before, std::string_view inserted,
                                               std::string_view after, bool pair);
