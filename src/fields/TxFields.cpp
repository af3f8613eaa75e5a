/*
 * Field definitions and the conversions of table cells. ParseFieldDef splits a delimited
 * definition into caption, format, units, style and limits, checks them, and builds a plain,
 * numeric, pair or enumerated field. On any error it falls back to a "%S" text field. Each field
 * turns a held TCellValue into display text (CellText) and text back into a value (TryCellValue).
 * WriteValue pairs the shown text with the exact value, so ExactValue can return it when the text
 * comes back unchanged. Numeric fields convert through the offset and factor that ApplyUnits sets,
 * which can also replace their format.
 */
#include "TxFields.h"

#include "Format.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

// ASCII-only: bytes outside A–Z, including those of UTF-8 sequences, must match exactly.
char foldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view text)
{
    // Bytes up to 32 (control characters and blank) go from both ends; inner blanks stay.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    return text;
}

bool isNumericFormat(std::string_view format)
{
    return IsIntegerFormat(format) || IsFloatFormat(format);
}

// The shortest text that reads back as the same double.
std::string exactText(double value)
{
    char buffer[32];
    // Without a format, to_chars gives the shortest form that reads back exactly, e.g. 0.1 gives
    // "0.1" rather than 0.1000000000000000055…
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The nearest whole number (halves to even), when it lies within [lo, hi].
std::optional<std::int64_t> wholeNumber(long double value, long double lo, long double hi)
{
    const long double whole = std::nearbyint(value);
    // Written as a negation so that a NaN, which fails both comparisons, gives nothing.
    if (!(whole >= lo && whole <= hi))
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// 64-bit whole numbers, kept clear of the ends where long double to int64 is not exact.
constexpr long double WholeLo = -9.2e18L;
constexpr long double WholeHi = 9.2e18L;

// A value as a number: text is read with the strict number reader. Raises EConvertError.
long double numberOf(const TCellValue &value)
{
    if (const double *real = std::get_if<double>(&value))
        return *real;
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&value))
        return static_cast<long double>(*whole);
    return ParseNumber(std::get<std::string>(value));
}

// A value as text: whole numbers in decimal, reals with every digit they need. Raises
// EConvertError for a real that is not finite.
std::string textOf(const TCellValue &value)
{
    if (const double *real = std::get_if<double>(&value)) {
        // Rejected here so that no "inf" or "nan" text is passed on to a format.
        if (!std::isfinite(*real))
            throw EConvertError("Not a finite number");
        return exactText(*real);
    }
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&value))
        return std::to_string(*whole);
    return std::get<std::string>(value);
}

// The caption or heading cut to the longest item, never inside a UTF-8 sequence.
std::string cutItem(std::string_view text)
{
    if (text.size() <= MaxFieldDefItem)
        return std::string(text);
    std::size_t end = MaxFieldDefItem;
    // A byte of the form 10xxxxxx continues a sequence; stepping back to the lead byte drops the
    // whole character. If a 2-byte character sits at MaxFieldDefItem - 1 and MaxFieldDefItem, the
    // cut keeps MaxFieldDefItem - 1 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

// A limit or step item. Raises EConvertError with the reason.
double readLimit(const std::string &item, const char *what)
{
    // Checked first, so the message tells a missing item from a bad one.
    if (item.empty())
        throw EConvertError(std::string("the ") + what + " is missing");
    double value = 0;
    try {
        value = ParseNumber(item);
    } catch (const EConvertError &) {
        throw EConvertError(std::string("the ") + what + " '" + item + "' is not a number");
    }
    // Negated so that a NaN is also out of range.
    if (!(std::fabs(value) <= MaxFieldLimit))
        throw EConvertError(std::string("the ") + what + " '" + item + "' is out of range");
    return value;
}

// The default text of a column from its format item: the format applied to 0 (two zeros for
// a pair), as a whole number for an integer format. Raises EConvertError when the format does
// not take them; empty for a format that is not numeric.
std::string zeroText(std::string_view format)
{
    // Format raises EConvertError when the format does not take the given arguments, which
    // ParseFieldDef uses as its test of a numeric format.
    if (!isNumericFormat(format))
        return {};
    const bool integer = IsIntegerFormat(format);
    if (IsPairFormat(format)) {
        if (integer)
            return Format(format, {std::int64_t(0), std::int64_t(0)});
        return Format(format, {0.0, 0.0});
    }
    if (integer)
        return Format(format, {std::int64_t(0)});
    return Format(format, {0.0});
}

// The part of a pair format before its first "/".
std::string_view firstHalf(std::string_view format)
{
    // With no "/", find gives npos and the whole format is returned.
    return format.substr(0, format.find('/'));
}

} // namespace

// --- TField ---------------------------------------------------------------------------------

TField::TField(TFieldStyle style, std::string format) : m_format(std::move(format)), m_style(style)
{}

TField::~TField() = default;

std::string TField::CellText(const TCellValue &value) const
{
    // The value is turned into text first, so a number is shown by its text. Any conversion error
    // gives empty text instead of an exception.
    try {
        return ::Format(m_format, {textOf(value)});
    } catch (const EConvertError &) {
        return {};
    }
}

std::optional<TCellValue> TField::TryCellValue(std::string_view text) const
{
    // A plain field takes any text as itself, so it never fails.
    return std::string(text);
}

TCellValue TField::CellValue(std::string_view text) const
{
    std::optional<TCellValue> value = TryCellValue(text);
    // When the field cannot read the text, the text itself is kept, so a value always results.
    return value ? std::move(*value) : TCellValue(std::string(text));
}

TWrittenValue TField::WriteValue(const TCellValue &value) const
{
    return {CellText(value), std::nullopt};
}

std::optional<TCellValue> TField::ExactValue(std::string_view text,
                                             const TWrittenValue *written) const
{
    // Unedited text gives back the exact value rather than re-reading the rounded display. For
    // example, 1.23456 shown with two decimals as "1.23" returns 1.23456.
    if (written && written->Held && written->Text == text)
        return *written->Held;
    return TryCellValue(text);
}

// --- TNumField ------------------------------------------------------------------------------

TNumField::TNumField(TFieldStyle style, std::string format, double rangeLo, double rangeHi,
                     double step)
    : TField(style, std::move(format)), m_rangeLo(rangeLo), m_rangeHi(rangeHi), m_step(step)
{}

std::optional<long double> TNumField::Shown(long double held) const
{
    // Computed in long double and rejected unless finite as a double.
    const long double shown = ToDisplay(m_offset, m_factor, held);
    // Finite as a double, so that the text reads back.
    if (!std::isfinite(static_cast<double>(shown)))
        return std::nullopt;
    return shown;
}

std::optional<double> TNumField::Held(double shown) const
{
    // Checked before FromDisplay is called, so it never receives a factor of 0.
    if (m_factor == 0)
        return std::nullopt;
    const double held = static_cast<double>(FromDisplay(m_offset, m_factor, shown));
    if (!std::isfinite(held))
        return std::nullopt;
    return held;
}

double TNumField::DisplayRangeLo() const
{
    const std::optional<long double> shown = Shown(m_rangeLo);
    // Throws rather than clamping, so an unshowable limit is reported to the caller.
    if (!shown)
        throw EConvertError("Low limit out of range");
    return static_cast<double>(*shown);
}

double TNumField::DisplayRangeHi() const
{
    const std::optional<long double> shown = Shown(m_rangeHi);
    if (!shown)
        throw EConvertError("High limit out of range");
    return static_cast<double>(*shown);
}

std::string TNumField::ApplyUnits()
{
    // Checked before the units type is used for any lookup.
    if (m_unitsType >= UnitsTypeCount)
        throw EFieldError("Unknown units type " + std::to_string(int(m_unitsType)));
    // A unit index from stored settings may lie outside the kind's list; the catalogue has no
    // format for it, and every value would then be shown as empty text.
    m_unitsValue = ClampUnitsIndex(m_unitsType, m_unitsValue);
    m_unitsBase = ClampUnitsIndex(m_unitsType, m_unitsBase);
    std::string label;
    std::string format;
    GetUnitsInfo(m_unitsType, m_unitsValue, m_unitsBase, label, m_offset, m_factor, format);
    // GetUnitsInfo sets the offset and factor through its arguments. Its format replaces the
    // field's only when the format is not manual and the field has units.
    if (m_formatType != ft_Manual && m_unitsType != utNone)
        SetFormat(std::move(format));
    return label;
}

std::string TNumField::FormatReal(long double shown) const
{
    switch (m_formatType) {
    case ft_Auto:
        return ::Format(SigDigsFormat(m_sigDigs, 12, shown), {shown});
    case ft_AutoOverride:
        // The threshold is 10 to the power (2 − Decimals()). With 2 decimals it is 1, so 0.5 and
        // every negative value use significant digits, while 3.7 uses the field's own format.
        if (std::pow(10.0L, 2 - Decimals()) > shown)
            return ::Format(SigDigsFormat(m_sigDigs, 12, shown), {shown});
        return ::Format(Format(), {shown});
    case ft_Fixed:
    case ft_Manual:
    default:
        return ::Format(Format(), {shown});
    }
}

std::string TNumField::CellText(const TCellValue &value) const
{
    try {
        // Text values are read with the strict number reader; a failure lands in the catch and
        // gives empty text.
        const std::optional<long double> shown = Shown(numberOf(value));
        if (!shown)
            return {};
        if (IsIntegerFormat(Format())) {
            // An integer format shows the rounded value, e.g. 2.5 as 2 and 3.5 as 4.
            const std::optional<std::int64_t> whole = wholeNumber(*shown, WholeLo, WholeHi);
            return whole ? ::Format(Format(), {*whole}) : std::string();
        }
        // Formats that are neither integer nor real fall through to empty text.
        if (IsFloatFormat(Format()))
            return FormatReal(*shown);
    } catch (const EConvertError &) {
        // Not a number, or a format that does not take it: no text.
    }
    return {};
}

std::optional<TCellValue> TNumField::TryCellValue(std::string_view text) const
{
    try {
        // The text is read in display units and converted back to held units.
        const std::optional<double> held = Held(ParseNumber(CleanNumberText(text)));
        if (held && IsIntegerFormat(Format())) {
            // An integer format needs a whole number within 32-bit range, narrower than the 64-bit
            // range that display accepts. A held 3.6 gives 4, and a value outside the range gives
            // nothing rather than a real.
            if (const std::optional<std::int64_t> whole = wholeNumber(*held, INT32_MIN, INT32_MAX))
                return *whole;
        } else if (held) {
            return *held;
        }
    } catch (const EConvertError &) {
        // Not a number.
    }
    return std::nullopt;
}

TWrittenValue TNumField::WriteValue(const TCellValue &value) const
{
    // The exact number is kept only when the value could be shown.
    TWrittenValue written{CellText(value), std::nullopt};
    if (!written.Text.empty())
        written.Held = static_cast<double>(numberOf(value));
    return written;
}

std::optional<double> TNumField::SpinUp(double value) const
{
    return Spin(value, true);
}

std::optional<double> TNumField::SpinDown(double value) const
{
    return Spin(value, false);
}

std::optional<double> TNumField::Spin(double x, bool up) const
{
    // A non-finite value, or one already at the limit in the spin's direction, does not move.
    if (!std::isfinite(x) || x == (up ? m_rangeHi : m_rangeLo))
        return std::nullopt;
    double result = 0;
    // A handler's result replaces the stepping but is still checked and clamped below.
    if (const TSpinProc &handler = up ? m_onSpinUp : m_onSpinDown) {
        result = handler(x);
    } else {
        // Negated so that a NaN step also stops the spin.
        if (!(m_step > 0 && std::isfinite(m_step)))
            return std::nullopt;
        // The value as Format shows it; an integer format shows it rounded, and a format that
        // does not take a real leaves it as it is.
        double d = x;
        if (IsIntegerFormat(Format())) {
            d = std::nearbyint(x);
        } else {
            try {
                // Steps from what the user sees: with one decimal, 1.26 is shown as "1.3" and
                // stepping starts at 1.3.
                d = ParseNumber(::Format(Format(), {x}));
            } catch (const EConvertError &) {
            }
        }
        // The remainder of d by Step, with the sign of d. A remainder within 1e-5 of Step is a
        // whole number of steps that binary fractions missed (0.3 by 0.1 leaves 0.0999...).
        double r = std::fmod(d, m_step);
        if (std::fabs(r) < 0.00001 || m_step - std::fabs(r) < 0.00001)
            r = 0;
        // With step 0.5: 1.2 gives r 0.2 and result 1.0, so up gives 1.5 and down stays at 1.0.
        // With -1.2, r is -0.2 and result -1.0, so up stays at -1.0 and down gives -1.5. A value
        // already on a step, like 1.0, moves a full step either way.
        result = d - r;
        if (up && (r == 0 || x > 0))
            result += m_step;
        if (!up && (r == 0 || x < 0))
            result -= m_step;
    }
    // A handler may return an infinite or NaN result.
    if (!std::isfinite(result))
        return std::nullopt;
    // Clamped last, so a step past a limit stops at it.
    if (result < m_rangeLo)
        result = m_rangeLo;
    if (result > m_rangeHi)
        result = m_rangeHi;
    return result;
}

// --- TDelimNumField -------------------------------------------------------------------------

std::string TDelimNumField::ApplyUnits()
{
    std::string label = TNumField::ApplyUnits();
    // A single format is doubled into "F/F", so both halves of a pair are shown alike.
    if (!IsPairFormat(Format()))
        SetFormat(Format() + "/" + Format());
    return label;
}

std::string TDelimNumField::CellText(const TCellValue &value) const
{
    try {
        double first = 0;
        double second = 0;
        // ParseValuePair tells a pair from a single number. A single number is shown with only the
        // first half of the format, and its second half is neither checked nor shown.
        const bool pair = ParseValuePair(textOf(value), first, second);
        const std::optional<long double> a = Shown(first);
        const std::optional<long double> b = Shown(second);
        if (!a || (pair && !b))
            return {};
        const std::string_view format = pair ? std::string_view(Format()) : firstHalf(Format());
        if (IsIntegerFormat(format)) {
            const std::optional<std::int64_t> wa = wholeNumber(*a, WholeLo, WholeHi);
            // Without a pair, 0 is passed so that wb is always set.
            const std::optional<std::int64_t> wb = wholeNumber(pair ? *b : 0, WholeLo, WholeHi);
            if (!wa || !wb)
                return {};
            return pair ? ::Format(format, {*wa, *wb}) : ::Format(format, {*wa});
        }
        return pair ? ::Format(format, {*a, *b}) : ::Format(format, {*a});
    } catch (const EConvertError &) {
        return {};
    }
}

std::optional<TCellValue> TDelimNumField::TryCellValue(std::string_view text) const
{
    try {
        double first = 0;
        double second = 0;
        // Empty text is read as a zero pair.
        const bool pair = ParseValuePair(text.empty() ? "0.0/0.0" : text, first, second);
        const std::optional<double> a = Held(first);
        const std::optional<double> b = Held(second);
        if (a && (!pair || b))
            return pair ? exactText(*a) + "/" + exactText(*b) : exactText(*a);
    } catch (const EConvertError &) {
        // Not a number or a pair.
    }
    return std::nullopt;
}

TWrittenValue TDelimNumField::WriteValue(const TCellValue &value) const
{
    TWrittenValue written{CellText(value), std::nullopt};
    if (written.Text.empty())
        return written;
    double first = 0;
    double second = 0;
    // The held text comes from the value's own numbers, before any display conversion or rounding.
    if (ParseValuePair(textOf(value), first, second))
        written.Held = exactText(first) + "/" + exactText(second);
    else
        written.Held = exactText(first);
    return written;
}

// --- TEnumField -----------------------------------------------------------------------------

TEnumField::TEnumField(std::vector<std::string> items)
    : TField(fs_PullDown, std::string()), m_items(std::move(items))
{}

int TEnumField::IndexOf(std::string_view text) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The first case-insensitive match wins; -1 when none matches.
        if (equalsIgnoreCase(m_items[i], text))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TEnumField::CellText(const TCellValue &value) const
{
    try {
        // The index is rounded to nearest. With no items the upper bound is -1, so no index fits.
        const std::optional<std::int64_t> index
            = wholeNumber(numberOf(value), 0, static_cast<long double>(m_items.size()) - 1);
        if (index)
            return m_items[static_cast<std::size_t>(*index)];
    } catch (const EConvertError &) {
        // Not an index: no text.
    }
    return {};
}

std::optional<TCellValue> TEnumField::TryCellValue(std::string_view text) const
{
    // Unknown text becomes -1 rather than nothing, so CellValue keeps -1, which CellText shows as
    // empty.
    return std::int64_t(IndexOf(text));
}

// --- Definitions ----------------------------------------------------------------------------

std::vector<std::string> SplitFieldDef(std::string_view text, char delim)
{
    std::vector<std::string> items = SplitFields(text, delim);
    for (std::string &item : items)
        item = std::string(trim(item));
    // Fewer than four items are padded to six, so items[0] to items[3] always exist. For example,
    // "Name,%S" gives six items, the last four empty. Four or five items stay as they are, and the
    // `item` lambda guards the higher indices.
    if (items.size() < 4)
        items.resize(6);
    return items;
}

TFieldStyle FieldStyleOf(std::string_view keyword)
{
    // An unknown or empty keyword gives a plain field.
    if (equalsIgnoreCase(keyword, "PE"))
        return fs_PropEdit;
    if (equalsIgnoreCase(keyword, "Spin"))
        return fs_Spin;
    return fs_Plain;
}

TFieldDef ParseFieldDef(std::string_view text, char delim)
{
    const std::vector<std::string> items = SplitFieldDef(text, delim);
    const std::string &caption = items[0];
    const std::string &format = items[1];
    const std::string &unitsText = items[2];
    const TFieldStyle style = FieldStyleOf(items[3]);
    const auto item = [&](std::size_t i) { return i < items.size() ? items[i] : std::string(); };

    TFieldDef def;
    try {
        // Any over-long item fails the whole definition.
        for (const std::string &each : items) {
            if (each.size() > MaxFieldDefItem)
                throw EConvertError("an item is longer than " + std::to_string(MaxFieldDefItem)
                                    + " characters");
        }
        if (isNumericFormat(format)) {
            const double lo = readLimit(item(4), "low limit");
            const double hi = readLimit(item(5), "high limit");
            // The low and high limits are required; the step defaults to 1.
            const double step = item(6).empty() ? 1.0 : readLimit(item(6), "step");
            if (lo > hi)
                throw EConvertError("the low limit is above the high limit");
            if (!(step > 0))
                throw EConvertError("the step is not above 0");
            try {
                // Called only to test that the format takes zeros; its text is not used here.
                zeroText(format);
            } catch (const EConvertError &) {
                throw EConvertError("the format '" + format + "' does not fit its values");
            }
            if (IsPairFormat(format))
                def.Field = std::make_unique<TDelimNumField>(style, format, lo, hi, step);
            else
                def.Field = std::make_unique<TNumField>(style, format, lo, hi, step);
        } else if (equalsIgnoreCase(format, "enum")) {
            // The choices are the items from the fourth on, the one also read as the style keyword
            // included.
            def.Field = std::make_unique<TEnumField>(
                std::vector<std::string>(items.begin() + 3, items.end()));
        } else {
            // A text format must take one string argument.
            try {
                ::Format(format, {std::string_view()});
            } catch (const EConvertError &) {
                throw EConvertError("the format '" + format + "' does not fit a text");
            }
            def.Field = std::make_unique<TField>(style, format);
        }
    } catch (const EConvertError &error) {
        // The definition stays usable as a plain text field, with the error and its reason
        // recorded.
        def.Field = std::make_unique<TField>(style, "%S");
        def.Error = "Error initialising " + cutItem(caption);
        def.Reason = error.what();
    }

    def.Heading = cutItem(caption);
    // The heading is "caption" or "caption,units"; UnitsHeading later replaces the part after the
    // comma.
    if (!unitsText.empty()) {
        // Appended piece by piece: "," + a temporary string trips a false GCC 12 -Wrestrict.
        def.Heading += ',';
        def.Heading += cutItem(unitsText);
    }

    if (const auto *enumField = dynamic_cast<const TEnumField *>(def.Field.get())) {
        if (!enumField->Items().empty())
            def.DefaultText = enumField->Items().front();
    } else if (format.size() <= MaxFieldDefItem) {
        try {
            def.DefaultText = zeroText(format);
        } catch (const EConvertError &) {
            // A format that does not take 0 gives no default text.
        }
    }
    return def;
}

std::string UnitsHeading(std::string_view heading, std::string_view label)
{
    // "Length,mm" with label "in" gives "Length,in"; a heading with no comma gives the label
    // alone.
    const std::size_t comma = heading.find(',');
    if (comma == std::string_view::npos)
        return std::string(label);
    return std::string(heading.substr(0, comma + 1)) + std::string(label);
}
