/*
 * Free helpers for number text. DecimalsForSigDigs and SigDigsFormat write the value through
 * Format and count characters around the point. CleanNumberText removes blanks, splits a pair at
 * its first "/", and hands each part to cleanSingle, which repairs the text step by step in a
 * fixed order. ParseNumber checks the number grammar itself and only then converts with strtod_l
 * under a "C" locale object, so the process locale never changes the decimal point. NthField and
 * SplitFields cut delimited text using the same trimming of codes 0 to 32.
 */
#include "NumberText.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlankOrControl(char c)
{
    // Codes 0 to 32 count; bytes of 128 and up stay, because the char is read as unsigned.
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimLeft(std::string_view text)
{
    while (!text.empty() && isBlankOrControl(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view trim(std::string_view text)
{
    text = trimLeft(text);
    while (!text.empty() && isBlankOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

bool contains(std::string_view text, char a, char b)
{
    return text.find(a) != std::string_view::npos || text.find(b) != std::string_view::npos;
}

// Keeps the first `ch` of the text and deletes every later one.
std::string keepFirst(std::string_view text, char ch)
{
    // For example, keepFirst("1.2.3", '.') gives "1.23".
    std::string out;
    bool seen = false;
    for (char c : text) {
        if (c == ch) {
            if (seen)
                continue;
            seen = true;
        }
        out += c;
    }
    return out;
}

[[noreturn]] void notAnInteger(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// Whether a whole number (optional sign, digits) lies beyond +-300. Any other text raises
// EConvertError. Long digit runs are simply beyond, however many digits they have.
bool exponentBeyondLimit(std::string_view exponent)
{
    // Leading zeros are dropped before the length test, so "+0300" is not beyond and "0001000" is.
    // std::stoi only ever sees at most three digits.
    std::string_view digits = exponent;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        notAnInteger(exponent);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits.size() > 3 || std::stoi(std::string(digits)) > 300;
}

// Cleans one value of a number text, blanks already removed and no "/" left.
std::string cleanSingle(std::string text)
{
    // Starting non-empty keeps the text non-empty through every later step, so text.front() below
    // is always safe.
    if (text.empty())
        text.push_back('0');
    // Both cases are merged first so that keepFirst sees every exponent letter: "1e5E3" gives
    // "1E53".
    std::replace(text.begin(), text.end(), 'e', 'E');
    text = keepFirst(text, 'E');
    if (text.size() >= 2) {
        // A "-" survives only as the first character or as the sign of an exponent; the "E"
        // it follows must itself lie past the first character.
        std::string out(1, text[0]);
        for (size_t i = 1; i < text.size(); ++i) {
            // "5-3" gives "53" and "1E-3" keeps its sign. In "E-3" the "E" is the first character,
            // so the "-" goes and the later "1" prefix gives "1E3".
            if (text[i] == '-' && !(i >= 2 && text[i - 1] == 'E'))
                continue;
            out += text[i];
        }
        text = out;
    }
    if (text == "-")
        text = "0";
    text = keepFirst(text, '.');
    // "E5" becomes "1E5".
    if (text.front() == 'E')
        text = "1" + text;
    const size_t e = text.find('E');
    // An "E" with nothing after it is left as it is, for ParseNumber to reject.
    if (e != std::string::npos && e + 1 < text.size()) {
        std::string exponent = text.substr(e + 1);
        const size_t point = exponent.find('.');
        // keepFirst has already left at most one "." in the whole text, so removing one here
        // clears the exponent: "1E2.5" gives "1E25".
        if (point != std::string::npos)
            exponent.erase(point, 1);
        // Throws EConvertError for a sign with no digits or for non-digits ("1E5x"). A
        // beyond-limit exponent keeps its first two characters, sign included: "-500" gives "-5".
        if (exponentBeyondLimit(exponent))
            exponent = exponent.substr(0, 2);
        text = text.substr(0, e + 1) + exponent;
    }
    return text;
}

[[noreturn]] void notANumber(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// The "C" numeric conventions, whatever locale the process runs under.
locale_t cLocale()
{
    // Created once on the first call, under C++ static-local initialisation, and then shared by
    // every ParseNumber call.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

} // namespace

int CountChar(char ch, std::string_view text)
{
    return int(std::count(text.begin(), text.end(), ch));
}

int LastCharPos(char ch, std::string_view text)
{
    const size_t pos = text.rfind(ch);
    // Positions are 1-based: 'c' in "abc" gives 3.
    return pos == std::string_view::npos ? 0 : int(pos) + 1;
}

std::string RemoveSpaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

int DecimalsForSigDigs(int sigDigs, int maxDecimals, long double value)
{
    maxDecimals = std::max(maxDecimals, 0);
    // The value is rounded to maxDecimals first, so the count follows the rounded text. With
    // maxDecimals 4, 0.99996 becomes "1.0000", where no non-zero digit follows the point, so the
    // count is 3.
    const std::string text = Format("%0." + std::to_string(maxDecimals) + "f", {value});
    const size_t point = text.find('.');
    const int lead = point == std::string::npos ? int(text.size()) : int(point);
    int decimals;
    if (lead == 1) {
        // One digit before the point: the decimals reach the first non-zero digit after it.
        const size_t nonZero = text.size() < 3 ? std::string::npos : text.find_first_not_of('0', 2);
        decimals = nonZero == std::string::npos ? 3 : int(nonZero) + 1;
    } else {
        // With sigDigs 4, 12345.6 has five characters before the point and gets 0 decimals.
        decimals = lead < sigDigs ? sigDigs - lead : 0;
    }
    return std::min(decimals, maxDecimals);
}

std::string SigDigsFormat(int sigDigs, int maxDecimals, long double value)
{
    return "%0." + std::to_string(DecimalsForSigDigs(sigDigs, maxDecimals, value)) + "f";
}

int FormatDecimals(std::string_view format)
{
    const size_t point = format.find('.');
    const size_t at = point == std::string_view::npos ? 0 : point + 1;
    if (at >= format.size() || !isDigit(format[at]))
        return 0;
    return format[at] - '0';
}

bool IsStringFormat(std::string_view format)
{
    return contains(format, 's', 'S');
}

bool IsIntegerFormat(std::string_view format)
{
    return contains(format, 'd', 'D');
}

bool IsGeneralFormat(std::string_view format)
{
    return contains(format, 'g', 'G');
}

bool IsFloatFormat(std::string_view format)
{
    return contains(format, 'f', 'F') || IsGeneralFormat(format);
}

bool IsPairFormat(std::string_view format)
{
    return format.find('/') != std::string_view::npos;
}

std::string CleanNumberText(std::string_view text)
{
    // Blanks are removed before the "/" is looked for, so " 3 / 4 " splits cleanly.
    const std::string compact = RemoveSpaces(text);
    const size_t slash = compact.find('/');
    if (slash == std::string::npos)
        return cleanSingle(compact);
    // Only the first "/" counts; later ones are dropped.
    std::string after;
    // "1/2/3" cleans to "1/23".
    for (char c : compact.substr(slash + 1))
        if (c != '/')
            after += c;
    return cleanSingle(compact.substr(0, slash)) + "/" + cleanSingle(after);
}

double ParseNumber(std::string_view text)
{
    const std::string_view number = trim(text);
    // The grammar is checked here; strtod would also take hex, "inf", "nan" and a prefix.
    size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    // The digit count spans both sides of the point, so ".5" and "5." read while "." and "+" alone
    // do not.
    size_t digits = 0;
    while (i < number.size() && isDigit(number[i]))
        ++i, ++digits;
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && isDigit(number[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        notANumber(text);
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < number.size() && isDigit(number[i]))
            ++i, ++exponentDigits;
        // "1e" and "1e+" are rejected; an exponent needs at least one digit.
        if (exponentDigits == 0)
            notANumber(text);
    }
    // Anything after the number fails, for example "1.5kg" or "1,5".
    if (i != number.size())
        notANumber(text);

    // The copy gives strtod_l the terminating null that a string_view lacks.
    const std::string copy(number);
    errno = 0;
    const double value = strtod_l(copy.c_str(), nullptr, cLocale());
    // Only overflow to infinity raises. An underflow such as "1e-400" returns whatever strtod_l
    // gives.
    if (errno == ERANGE && std::isinf(value))
        notANumber(text);
    return value;
}

bool ParseValuePair(std::string_view text, double &first, double &second)
{
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        first = ParseNumber(text);
        return false;
    }
    // Both parts are read before either output is written, so a failure leaves both values
    // untouched. Only the first "/" splits, so "1/2/3" fails on "2/3".
    const double a = ParseNumber(text.substr(0, slash));
    const double b = ParseNumber(text.substr(slash + 1));
    first = a;
    second = b;
    return true;
}

std::string NthField(int n, char delim, std::string_view text)
{
    std::string_view result;
    std::string_view rest = trim(text);
    // For " x ; y " with ';' and n 2: the first pass takes "x " and leaves "y" after trimLeft, and
    // the second finds no delimiter and takes "y".
    for (int i = 1; i <= n && !rest.empty(); ++i) {
        const size_t at = rest.find(delim);
        if (at != std::string_view::npos) {
            result = rest.substr(0, at);
            rest = rest.substr(at + 1);
        } else {
            // Without a delimiter, a field before the n-th leaves the result empty, so asking past
            // the last field gives "".
            result = i < n ? std::string_view() : rest;
            rest = {};
        }
        rest = trimLeft(rest);
    }
    return std::string(result);
}

std::vector<std::string> SplitFields(std::string_view text, char delim)
{
    std::vector<std::string> fields;
    std::string_view rest = trim(text);
    for (size_t at = rest.find(delim); at != std::string_view::npos; at = rest.find(delim)) {
        fields.emplace_back(rest.substr(0, at));
        // Trimming the rest at both ends removes blanks after each delimiter and at the text's
        // end, but blanks before a delimiter stay in their field.
        rest = trim(rest.substr(at + 1));
    }
    if (!rest.empty())
        fields.emplace_back(rest);
    return fields;
}
