// The typed values of an INI file as text (numbers, flags, dates and times, binary), and the
// streams binary values are read into and written from.

#include "TxIniFiles.h"

#include "IniText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using IniText::trim;

// ---- numbers ------------------------------------------------------------------------------------

bool parseInt32(std::string_view s, int32_t &out)
{
    // Only spaces are skipped before the sign, not tabs, and nothing may follow the digits: any
    // other byte, trailing blanks included, makes the text no number.
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    } else if (i < n && (s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    }
    // A sign or prefix with no digits after it, as "-" or "$", is no number.
    if (i == n)
        return false;
    // Hexadecimal gives the 32-bit pattern ("$FFFFFFFF" is -1); decimal must fit the range.
    const uint64_t limit = hex ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;
    // Before each step v is at most the limit, which is at most 0xFFFFFFFF, so v * 16 + 15 cannot
    // overflow 64 bits.
    uint64_t v = 0;
    for (; i < n; ++i) {
        const char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        v = v * (hex ? 16 : 10) + d;
        // Checked after every digit, so leading zeros pass: "0000000042" gives 42.
        if (v > limit)
            return false;
    }
    const auto bits = static_cast<uint32_t>(v);
    // The negation is done on the unsigned pattern: "-2147483648" gives bits 0x80000000, and 0u -
    // bits is that pattern again, the lowest int32_t.
    out = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

bool parseReal(std::string_view s, double &out)
{
    // from_chars takes no leading '+', so one is removed here after the blanks.
    s = trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    // Since from_chars reads "INF" and "NAN" in any case, the texts formatReal writes for those
    // values read back.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used ("1.5x" fails); a value beyond double's range comes back as
    // result_out_of_range and fails too.
    return ec == std::errc() && end == s.data() + s.size();
}

// The shortest text with at most 15 significant digits, point as separator, "E" exponent.
std::string formatReal(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    if (e != std::string::npos) {
        // "1.5e-05" -> "1.5E-5", "1e+20" -> "1E20"
        std::string mantissa = text.substr(0, e);
        const char sign = text[e + 1];
        std::string digits = text.substr(e + 2);
        // Leading zeros of the exponent go, but one digit always stays: "05" becomes "5", "20"
        // stays.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        text = mantissa + "E" + (sign == '-' ? "-" : "") + digits;
    }
    return text;
}

// ---- dates and times ----------------------------------------------------------------------------

constexpr int64_t SecondsPerDay = 86400;
// Days from 1970-01-01 back to the date-time epoch 1899-12-30.
constexpr int64_t EpochOffsetDays = 25569;

// Day number relative to 1970-01-01 of a proleptic Gregorian date, with years counted from March
// so that a leap day falls last. Example: 1970-01-01 gives era 4, yoe 369, doy 306, doe 135080,
// and 4 * 146097 + 135080 - 719468 = 0.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Rounds the division down for negative years, so each era is a whole 400-year cycle.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// The inverse of daysFromCivil: day number relative to 1970-01-01 back to year, month and day.
void civilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    // Removes the leap days of the 4-, 100- and 400-year cycles before dividing by 365.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // The March-based month index back to 1..12; January and February then belong to the next
    // year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool isLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(int64_t y, unsigned m)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// A date-time as its day number and its second of the day, rounded to the nearest second. The
// integral part is the day and the fraction's size the time, also before the epoch (-1.25 is
// 1899-12-29 06:00).
struct DaySecond
{
    int64_t day;
    int64_t second;
};

DaySecond splitDateTime(const std::string &fileName, TDateTime value)
{
    // Years 1..9999 only.
    if (!std::isfinite(value) || value < -693594.0 || value >= 2958466.0) {
        throw EIniFileException("Cannot write the date-time value " + formatReal(value) + " to "
                                + fileName + ": it is not a date between the years 1 and 9999");
    }
    const double whole = std::trunc(value);
    // The fraction's size counts forward from the day's start in both directions. Example: -1.25
    // gives whole -1, total -86400 + 21600 = -64800, which divides to day 0, second -64800 and is
    // moved on to day -1, second 21600.
    const double fraction = std::fabs(value - whole);
    // Rounding can reach a whole day and carries into it: 5.9999999 gives day 6, second 0.
    const int64_t total = int64_t(whole) * SecondsPerDay + std::llround(fraction * SecondsPerDay);
    int64_t day = total / SecondsPerDay;
    int64_t second = total % SecondsPerDay;
    // C++ division truncates toward zero; this turns it into rounding down so that second stays in
    // 0..86399.
    if (second < 0) {
        second += SecondsPerDay;
        --day;
    }
    return {day, second};
}

TDateTime joinDateTime(int64_t day, int64_t second)
{
    // Inverse of splitDateTime: day -1, second 21600 gives -1 - 0.25 = -1.25.
    const double time = double(second) / double(SecondsPerDay);
    return day >= 0 ? double(day) + time : double(day) - time;
}

std::string formatDate(int64_t day)
{
    int64_t y;
    unsigned m, d;
    civilFromDays(day - EpochOffsetDays, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return buf;
}

std::string formatTime(int64_t second)
{
    char buf[32];
    // second is in 0..86399 here: 3725 gives "01:02:05".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(second / 3600),
                  static_cast<long long>(second / 60 % 60), static_cast<long long>(second % 60));
    return buf;
}

// Reads 1 to `maxDigits` decimal digits at `i`.
bool readNumber(std::string_view s, size_t &i, size_t maxDigits, int64_t &out)
{
    const size_t start = i;
    out = 0;
    // Stops at maxDigits without taking more, so "20245-01-01" reads year 2024 and then fails on
    // the '5' where a '-' must be.
    while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9')
        out = out * 10 + (s[i++] - '0');
    return i > start;
}

bool parseDate(std::string_view s, size_t &i, int64_t &day)
{
    int64_t y, m, d;
    // One-digit months and days are accepted: "2024-3-5".
    if (!readNumber(s, i, 4, y) || i >= s.size() || s[i++] != '-' || !readNumber(s, i, 2, m)
        || i >= s.size() || s[i++] != '-' || !readNumber(s, i, 2, d))
        return false;
    // Year 0 and days past the month's end, such as 2023-02-29, are refused.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, unsigned(m)))
        return false;
    day = daysFromCivil(y, unsigned(m), unsigned(d)) + EpochOffsetDays;
    return true;
}

bool parseTime(std::string_view s, size_t &i, int64_t &second)
{
    int64_t h, n, sec = 0;
    // Seconds are optional: "7:05" gives 25500.
    if (!readNumber(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !readNumber(s, i, 2, n))
        return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!readNumber(s, i, 2, sec))
            return false;
    }
    // Hour 24 is refused, so the range is 00:00:00..23:59:59.
    if (h > 23 || n > 59 || sec > 59)
        return false;
    second = h * 3600 + n * 60 + sec;
    return true;
}

enum class DateForm { DateOnly, TimeOnly, DateAndTime };

bool parseDateTime(std::string_view text, DateForm form, TDateTime &out)
{
    const std::string_view s = trim(text);
    size_t i = 0;
    int64_t day = 0, second = 0;
    if (form == DateForm::TimeOnly) {
        if (!parseTime(s, i, second))
            return false;
    } else if (form == DateForm::DateOnly) {
        if (!parseDate(s, i, day))
            return false;
    } else {
        // A date with an optional time after blanks, or a time alone.
        if (s.find('-') != std::string_view::npos) {
            if (!parseDate(s, i, day))
                return false;
            if (i < s.size()) {
                const size_t blanks = i;
                while (i < s.size() && s[i] == ' ')
                    ++i;
                // Only spaces may part the two, and at least one is needed: "2024-03-05T10:00"
                // fails.
                if (i == blanks || !parseTime(s, i, second))
                    return false;
            }
        } else if (!parseTime(s, i, second)) {
            return false;
        }
    }
    // Anything left after the recognised form makes the text invalid.
    if (i != s.size())
        return false;
    out = joinDateTime(day, second);
    return true;
}

// ---- binary -------------------------------------------------------------------------------------

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes of leading whole pairs of hexadecimal digits.
std::string decodeHex(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // Stops at the first pair that is not two hexadecimal digits, and an odd last digit is
    // dropped: "ABC" gives one byte 0xAB.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes.push_back(char(hi << 4 | lo));
    }
    return bytes;
}

} // namespace

// ================================================================================================
// Streams

TStream::~TStream() = default;

TMemoryStream::TMemoryStream(std::string bytes) : m_bytes(std::move(bytes))
{}

int64_t TMemoryStream::Size() const
{
    return int64_t(m_bytes.size());
}

void TMemoryStream::SetSize(int64_t size)
{
    // A negative size is taken as 0; shrinking pulls the position back to the new end.
    m_bytes.resize(size_t(std::max<int64_t>(size, 0)));
    m_position = std::min(m_position, Size());
}

int64_t TMemoryStream::Position() const
{
    return m_position;
}

void TMemoryStream::SetPosition(int64_t position)
{
    // The position may lie past the end: Read then gives 0 bytes, and Write fills the gap with
    // zero bytes.
    m_position = std::max<int64_t>(position, 0);
}

int64_t TMemoryStream::Read(void *buffer, int64_t count)
{
    // The bytes read are the smaller of what remains and count, both taken as at least 0.
    const int64_t n = std::clamp<int64_t>(Size() - m_position, 0, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, size_t(n));
    m_position += n;
    return n;
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Grows the bytes to cover the write; resize zero-fills any gap before the position.
    if (m_position + count > Size())
        m_bytes.resize(size_t(m_position + count));
    std::memcpy(m_bytes.data() + m_position, buffer, size_t(count));
    m_position += count;
    return count;
}

// ================================================================================================
// TCustomIniFile

TCustomIniFile::TCustomIniFile(std::string fileName) : m_fileName(std::move(fileName))
{}

TCustomIniFile::~TCustomIniFile() = default;

const std::string &TCustomIniFile::FileName() const
{
    return m_fileName;
}

int32_t TCustomIniFile::ReadInt(const std::string &section, const std::string &key, int32_t def)
{
    int32_t value;
    // A missing key gives "", which fails to parse and returns def, as does text that is no
    // integer.
    return parseInt32(ReadText(section, key, ""), value) ? value : def;
}

void TCustomIniFile::WriteInt(const std::string &section, const std::string &key, int32_t value)
{
    WriteText(section, key, std::to_string(value));
}

bool TCustomIniFile::ReadFlag(const std::string &section, const std::string &key, bool def)
{
    // Any nonzero integer is true; text that is no integer, such as "yes", gives def.
    return ReadInt(section, key, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteFlag(const std::string &section, const std::string &key, bool value)
{
    WriteText(section, key, value ? "1" : "0");
}

int64_t TCustomIniFile::ReadBinary(const std::string &section, const std::string &key,
                                   TStream &target)
{
    const std::string text = ReadText(section, key, "");
    // An empty or missing value leaves the stream untouched.
    if (text.empty())
        return 0;
    const std::string bytes = decodeHex(text);
    const int64_t start = target.Position();
    if (dynamic_cast<TMemoryStream *>(&target)) {
        // Size is grown first so the bytes are written into room made in one step at the start
        // position.
        target.SetSize(target.Size() + int64_t(bytes.size()));
        target.SetPosition(start);
        target.Write(bytes.data(), int64_t(bytes.size()));
    } else {
        // Decode in memory first, then hand the target all bytes in one write.
        TMemoryStream temp;
        temp.Write(bytes.data(), int64_t(bytes.size()));
        target.Write(temp.Bytes().data(), temp.Size());
    }
    // The position goes back to where the bytes begin, and the result counts from there to the
    // stream's end.
    target.SetPosition(start);
    return target.Size() - start;
}

TDateTime TCustomIniFile::ReadDateOnly(const std::string &section, const std::string &key,
                                       TDateTime def)
{
    TDateTime value;
    return parseDateTime(ReadText(section, key, ""), DateForm::DateOnly, value) ? value : def;
}

TDateTime TCustomIniFile::ReadDateAndTime(const std::string &section, const std::string &key,
                                          TDateTime def)
{
    TDateTime value;
    return parseDateTime(ReadText(section, key, ""), DateForm::DateAndTime, value) ? value : def;
}

double TCustomIniFile::ReadReal(const std::string &section, const std::string &key, double def)
{
    double value;
    return parseReal(ReadText(section, key, ""), value) ? value : def;
}

TDateTime TCustomIniFile::ReadTimeOnly(const std::string &section, const std::string &key,
                                       TDateTime def)
{
    TDateTime value;
    return parseDateTime(ReadText(section, key, ""), DateForm::TimeOnly, value) ? value : def;
}

void TCustomIniFile::WriteBinary(const std::string &section, const std::string &key,
                                 TStream &source)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    unsigned char buf[4096];
    int64_t n;
    // Reads from the source's current position until Read gives 0; each byte becomes two
    // upper-case digits, 0x0F giving "0F".
    while ((n = source.Read(buf, sizeof buf)) > 0) {
        for (int64_t i = 0; i < n; ++i) {
            text.push_back(digits[buf[i] >> 4]);
            text.push_back(digits[buf[i] & 15]);
        }
    }
    WriteText(section, key, text);
}

void TCustomIniFile::WriteDateOnly(const std::string &section, const std::string &key,
                                   TDateTime value)
{
    // The time of day is dropped; a value outside years 1..9999 throws before anything is written.
    WriteText(section, key, formatDate(splitDateTime(m_fileName, value).day));
}

void TCustomIniFile::WriteDateAndTime(const std::string &section, const std::string &key,
                                      TDateTime value)
{
    const DaySecond ds = splitDateTime(m_fileName, value);
    std::string text = formatDate(ds.day);
    // Midnight writes the date alone, which ReadDateAndTime reads back since its time is optional.
    if (ds.second != 0)
        text.append(" ").append(formatTime(ds.second));
    WriteText(section, key, text);
}

void TCustomIniFile::WriteReal(const std::string &section, const std::string &key, double value)
{
    WriteText(section, key, formatReal(value));
}

void TCustomIniFile::WriteTimeOnly(const std::string &section, const std::string &key,
                                   TDateTime value)
{
    // The day is dropped: 1.5 writes "12:00:00".
    WriteText(section, key, formatTime(splitDateTime(m_fileName, value).second));
}

bool ReadIntegerText(std::string_view text, int32_t &value)
{
    return parseInt32(text, value);
}

bool ReadRealText(std::string_view text, double &value)
{
    return parseReal(text, value);
}

std::string RealText(double value)
{
    return formatReal(value);
}
