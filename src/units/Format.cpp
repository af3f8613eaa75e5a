/*
 * Implements Format and FormatList. FormatList walks the format once, copying literal text and
 * turning each conversion into a Conversion record (flags, width, precision, letter). It checks
 * that the next argument has the kind the letter needs, then hands both to formatReal,
 * formatInteger or formatText. Each of those builds the sign and digits and passes them through
 * pad for the field width. Real digits come from std::to_chars on the long double, so rounding
 * works on the exact binary value and the point is "." under any locale. Every failure goes
 * through fail, which throws EConvertError naming the whole format.
 */
#include "Format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Widths and precisions beyond this are taken as a broken format rather than a request for
// kilobytes of padding.
constexpr int MaxFieldSize = 1000;

// One parsed conversion. A width of 0 means no padding; the flags are independent booleans that
// pad and signOf read.
struct Conversion
{
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1; // -1: none given
    char letter = 0;
};

// The message quotes the whole format rather than the failing conversion, so the same text serves
// every error of a call.
[[noreturn]] void fail(std::string_view format)
{
    throw EConvertError("Format '" + std::string(format)
                        + "' invalid or incompatible with argument");
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char toLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Reads a run of digits at `pos` as a field size.
int readSize(std::string_view format, size_t &pos)
{
    // An empty digit run gives 0. So "%.f" has precision 0 and "%f" has width 0.
    int size = 0;
    while (pos < format.size() && isDigit(format[pos])) {
        size = size * 10 + (format[pos] - '0');
        // Checked after each digit, so the int can never overflow: "%1000f" is taken and "%1001f"
        // throws.
        if (size > MaxFieldSize)
            fail(format);
        ++pos;
    }
    return size;
}

// The digits of a finite, non-negative value in fixed or scientific notation.
std::string realDigits(long double value, std::chars_format notation, int precision)
{
    // Most values fit a small buffer; the largest long double written out in full needs
    // thousands of characters.
    for (size_t room :
         {size_t(64), size_t(std::numeric_limits<long double>::max_exponent10 + 64)}) {
        // The precision is added because it counts decimals after the point. For 1e100 in fixed
        // notation with precision 6, about 108 characters are needed, so the first 70-byte attempt
        // reports value_too_large and the loop retries with room for the largest exponent.
        std::string text(room + size_t(precision), '\0');
        const auto result
            = std::to_chars(text.data(), text.data() + text.size(), value, notation, precision);
        if (result.ec == std::errc()) {
            text.resize(size_t(result.ptr - text.data()));
            return text;
        }
    }
    // Reached only when the second, exponent-sized buffer is also too small.
    throw EConvertError("Number too large to format");
}

void dropTrailingZeros(std::string &digits)
{
    // With no point there is nothing to drop, so "100" keeps its zeros. Callers pass digits
    // without an exponent, so an exponent's zeros are never touched.
    const size_t point = digits.find('.');
    if (point == std::string::npos)
        return;
    size_t end = digits.size();
    while (end > point + 1 && digits[end - 1] == '0')
        --end;
    // When every decimal was a zero, the point goes too: "3.000" gives "3", while "2.500" gives
    // "2.5".
    if (end == point + 1)
        --end;
    digits.erase(end);
}

// "%g": at most `precision` significant digits, fixed unless the exponent is below -4 or not
// below the precision; trailing zeros dropped unless `alternate`.
std::string generalDigits(long double value, int precision, bool alternate)
{
    // A precision of 0 counts as 1 significant digit, as in C's %g.
    const int p = precision == 0 ? 1 : precision;
    // The exponent is read after rounding to p digits, so a value that rounds up moves into the
    // next decade first. With p 5, 99999.5 gives "1.0000e+05", exponent 5, and stays scientific.
    const std::string sci = realDigits(value, std::chars_format::scientific, p - 1);
    const size_t e = sci.find('e');
    // std::stoi takes the signed exponent text, for example "+06" as 6 and "-05" as -5.
    const int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    std::string exponentPart;
    if (exponent < -4 || exponent >= p) {
        digits = sci.substr(0, e);
        exponentPart = sci.substr(e);
    } else {
        // p - 1 - exponent decimals leave exactly p significant digits. 0.0001234 with p 6 has
        // exponent -4 and gets 9 decimals, "0.000123400", which trimming turns into "0.0001234".
        digits = realDigits(value, std::chars_format::fixed, p - 1 - exponent);
    }
    if (alternate) {
        if (digits.find('.') == std::string::npos)
            digits += '.';
    } else {
        dropTrailingZeros(digits);
    }
    // The exponent is appended only after trimming, so "1.2346e+06" keeps its exponent intact.
    return digits + exponentPart;
}

std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Puts sign and digits into the field width.
std::string pad(const Conversion &conv, std::string_view sign, std::string_view body,
                bool zeroAllowed, size_t visibleLength)
{
    // visibleLength is given separately because text counts UTF-8 characters rather than bytes. At
    // or beyond the width, nothing is added.
    const size_t length = sign.size() + visibleLength;
    const size_t width = size_t(conv.width);
    if (length >= width)
        return std::string(sign) + std::string(body);
    // "-" wins over "0". The zero fill goes between sign and digits, so "%08.2f" of -3.5 gives
    // "-0003.50"; otherwise blanks go before the sign.
    const std::string fill(width - length, conv.left                    ? ' '
                                           : (conv.zero && zeroAllowed) ? '0'
                                                                        : ' ');
    if (conv.left)
        return std::string(sign) + std::string(body) + fill;
    if (conv.zero && zeroAllowed)
        return std::string(sign) + fill + std::string(body);
    return fill + std::string(sign) + std::string(body);
}

std::string_view signOf(const Conversion &conv, bool negative)
{
    if (negative)
        return "-";
    if (conv.plus)
        return "+";
    if (conv.blank)
        return " ";
    return "";
}

std::string formatReal(const Conversion &conv, long double value)
{
    const bool capitals = conv.letter == 'F' || conv.letter == 'G';
    // signbit rather than value < 0, so -0.0 is written with its "-".
    const std::string_view sign = signOf(conv, std::signbit(value));
    std::string body;
    bool finite = true;
    if (std::isnan(value)) {
        body = "nan";
        finite = false;
    } else if (std::isinf(value)) {
        body = "inf";
        finite = false;
    } else {
        const long double magnitude = std::fabs(value);
        const int precision = conv.precision < 0 ? 6 : conv.precision;
        if (toLower(conv.letter) == 'f') {
            body = realDigits(magnitude, std::chars_format::fixed, precision);
            // The "#" flag keeps a bare point: "%#.0f" of 3 gives "3.".
            if (conv.alternate && precision == 0)
                body += '.';
        } else {
            body = generalDigits(magnitude, precision, conv.alternate);
        }
    }
    // Capitalised after the body is complete, so "inf", "nan" and the "e" of an exponent all
    // change together.
    if (capitals)
        body = upper(body);
    // finite is the zero-fill permission, so inf and nan are padded with blanks only.
    return pad(conv, sign, body, finite, body.size());
}

std::string formatInteger(const Conversion &conv, std::int64_t value)
{
    const bool negative = value < 0;
    // Through unsigned, so that the most negative value has a magnitude too.
    const std::uint64_t magnitude = negative ? ~std::uint64_t(value) + 1 : std::uint64_t(value);
    std::string body;
    // A precision of 0 with a value of 0 writes no digits at all: "%.0d" of 0 gives only padding.
    if (!(conv.precision == 0 && magnitude == 0)) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, magnitude);
        body.assign(digits, result.ptr);
    }
    // The precision is a minimum digit count: "%.3d" of 7 gives "007". Zero fill is allowed only
    // without a precision, so "%05.3d" of 7 gives "  007" while "%05d" of -42 gives "-0042".
    if (conv.precision > 0 && body.size() < size_t(conv.precision))
        body.insert(0, size_t(conv.precision) - body.size(), '0');
    return pad(conv, signOf(conv, negative), body, conv.precision < 0, body.size());
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string formatText(const Conversion &conv, std::string_view text)
{
    if (conv.precision >= 0 && text.size() > size_t(conv.precision)) {
        // Cut on a character boundary, never inside a UTF-8 sequence.
        size_t end = size_t(conv.precision);
        // The precision counts bytes. If the byte at the cut is a continuation, the character it
        // belongs to would be split, so the cut moves back to that character's lead byte. With "ü"
        // (two bytes) and "%.1s" the result is empty.
        while (end > 0 && isContinuationByte(text[end]))
            --end;
        text = text.substr(0, end);
    }
    // The width counts characters, not bytes, so padding lines up for non-ASCII text.
    size_t characters = 0;
    for (char c : text)
        if (!isContinuationByte(c))
            ++characters;
    // The "0" flag has no effect on text.
    return pad(conv, "", text, false, characters);
}

} // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> args)
{
    return FormatList(format, std::span<const FormatArg>(args.begin(), args.size()));
}

std::string FormatList(std::string_view format, std::span<const FormatArg> args)
{
    std::string out;
    // Arguments are consumed strictly in order, one per conversion; any left at the end are never
    // looked at.
    auto nextArg = args.begin();
    size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (pos < format.size() && format[pos] == '%') {
            out += '%';
            ++pos;
            continue;
        }
        Conversion conv;
        // Flags may come in any order and may repeat; each simply sets its boolean.
        for (; pos < format.size()
               && std::string_view("-+ 0#").find(format[pos]) != std::string_view::npos;
             ++pos) {
            switch (format[pos]) {
            case '-':
                conv.left = true;
                break;
            case '+':
                conv.plus = true;
                break;
            case ' ':
                conv.blank = true;
                break;
            case '0':
                conv.zero = true;
                break;
            default:
                conv.alternate = true;
                break;
            }
        }
        conv.width = readSize(format, pos);
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            conv.precision = readSize(format, pos);
        }
        // A format that ends after "%" or its flags, such as "5%", is rejected.
        if (pos >= format.size())
            fail(format);
        conv.letter = format[pos++];
        if (nextArg == args.end())
            fail(format);
        const FormatArg &arg = *nextArg++;
        // The letter is compared case-insensitively, so "D" and "S" behave as "d" and "s";
        // formatReal itself checks for "F" and "G".
        switch (toLower(conv.letter)) {
        case 'f':
        case 'g':
            if (arg.kind() != FormatArg::Kind::Real)
                fail(format);
            out += formatReal(conv, arg.real());
            break;
        case 'd':
            if (arg.kind() != FormatArg::Kind::Integer)
                fail(format);
            out += formatInteger(conv, arg.integer());
            break;
        case 's':
            if (arg.kind() != FormatArg::Kind::Text)
                fail(format);
            out += formatText(conv, arg.text());
            break;
        // Any other letter throws. This includes "e", "x", and "*", which would be read as the
        // letter.
        default:
            fail(format);
        }
    }
    return out;
}
