#include "TxIniFiles.h"

#include "FileIO.h"
#include "IniText.h"
#include "PrivateProfile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using IniText::trim;

// ---- checks of what is written ----------------------------------------------------------------

// The text with control bytes shown as "?", for messages.
std::string printable(std::string_view s)
{
    std::string out(s);
    for (char &c : out) {
        if (static_cast<unsigned char>(c) < 32)
            c = '?';
    }
    return out;
}

bool holdsLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A section name, key or value that would not come back as written from the file text: it would
// break the line in two, or turn it into a comment or a section header. Anything a file can hold
// passes, so that lines read from one file can always be written into another.
void checkEntry(const std::string &fileName, const std::string &section, const std::string &key,
                const std::string *value)
{
    if (holdsLineBreakOrNul(section)) {
        throw EIniFileException("Cannot write section \"" + printable(section) + "\" to " + fileName
                                + ": a section name may not contain a line break or a NUL "
                                  "character");
    }
    const std::string_view k = trim(key);
    const std::string_view v = value ? trim(*value) : std::string_view();
    if (holdsLineBreakOrNul(key) || key.find('=') != std::string::npos
        || (!k.empty() && k.front() == ';')
        || (!k.empty() && k.front() == '[' && !v.empty() && v.back() == ']')) {
        throw EIniFileException("Cannot write key \"" + printable(key) + "\" to " + fileName
                                + ": a key may not contain \"=\", a line break or a NUL "
                                  "character, nor start with \";\", nor start with \"[\" when "
                                  "its value ends with \"]\"");
    }
    if (value && holdsLineBreakOrNul(*value)) {
        throw EIniFileException("Cannot write the value of key \"" + printable(key) + "\" to "
                                + fileName
                                + ": a value may not contain a line break or a NUL character");
    }
}

[[noreturn]] void throwUnableToWrite(const std::string &fileName)
{
    throw EIniFileException("Unable to write to " + fileName);
}

// ---- numbers ------------------------------------------------------------------------------------

bool parseInt32(std::string_view s, int32_t &out)
{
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
    if (i == n)
        return false;
    // Hexadecimal gives the 32-bit pattern ("$FFFFFFFF" is -1); decimal must fit the range.
    const uint64_t limit = hex ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;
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
        if (v > limit)
            return false;
    }
    const auto bits = static_cast<uint32_t>(v);
    out = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

bool parseReal(std::string_view s, double &out)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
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
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        text = mantissa + "E" + (sign == '-' ? "-" : "") + digits;
    }
    return text;
}

// ---- dates and times ----------------------------------------------------------------------------

constexpr int64_t SecondsPerDay = 86400;
// Days from 1970-01-01 back to the date-time epoch 1899-12-30.
constexpr int64_t EpochOffsetDays = 25569;

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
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
    const double fraction = std::fabs(value - whole);
    const int64_t total = int64_t(whole) * SecondsPerDay + std::llround(fraction * SecondsPerDay);
    int64_t day = total / SecondsPerDay;
    int64_t second = total % SecondsPerDay;
    if (second < 0) {
        second += SecondsPerDay;
        --day;
    }
    return {day, second};
}

TDateTime joinDateTime(int64_t day, int64_t second)
{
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
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(second / 3600),
                  static_cast<long long>(second / 60 % 60), static_cast<long long>(second % 60));
    return buf;
}

// Reads 1 to `maxDigits` decimal digits at `i`.
bool readNumber(std::string_view s, size_t &i, size_t maxDigits, int64_t &out)
{
    const size_t start = i;
    out = 0;
    while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9')
        out = out * 10 + (s[i++] - '0');
    return i > start;
}

bool parseDate(std::string_view s, size_t &i, int64_t &day)
{
    int64_t y, m, d;
    if (!readNumber(s, i, 4, y) || i >= s.size() || s[i++] != '-' || !readNumber(s, i, 2, m)
        || i >= s.size() || s[i++] != '-' || !readNumber(s, i, 2, d))
        return false;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, unsigned(m)))
        return false;
    day = daysFromCivil(y, unsigned(m), unsigned(d)) + EpochOffsetDays;
    return true;
}

bool parseTime(std::string_view s, size_t &i, int64_t &second)
{
    int64_t h, n, sec = 0;
    if (!readNumber(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !readNumber(s, i, 2, n))
        return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!readNumber(s, i, 2, sec))
            return false;
    }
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
                if (i == blanks || !parseTime(s, i, second))
                    return false;
            }
        } else if (!parseTime(s, i, second)) {
            return false;
        }
    }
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
    m_bytes.resize(size_t(std::max<int64_t>(size, 0)));
    m_position = std::min(m_position, Size());
}

int64_t TMemoryStream::Position() const
{
    return m_position;
}

void TMemoryStream::SetPosition(int64_t position)
{
    m_position = std::max<int64_t>(position, 0);
}

int64_t TMemoryStream::Read(void *buffer, int64_t count)
{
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
    return parseInt32(ReadText(section, key, ""), value) ? value : def;
}

void TCustomIniFile::WriteInt(const std::string &section, const std::string &key, int32_t value)
{
    WriteText(section, key, std::to_string(value));
}

bool TCustomIniFile::ReadFlag(const std::string &section, const std::string &key, bool def)
{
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
    if (text.empty())
        return 0;
    const std::string bytes = decodeHex(text);
    const int64_t start = target.Position();
    if (dynamic_cast<TMemoryStream *>(&target)) {
        target.SetSize(target.Size() + int64_t(bytes.size()));
        target.SetPosition(start);
        target.Write(bytes.data(), int64_t(bytes.size()));
    } else {
        // Decode in memory first, then hand the target all bytes in one write.
        TMemoryStream temp;
        temp.Write(bytes.data(), int64_t(bytes.size()));
        target.Write(temp.Bytes().data(), temp.Size());
    }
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
    WriteText(section, key, formatDate(splitDateTime(m_fileName, value).day));
}

void TCustomIniFile::WriteDateAndTime(const std::string &section, const std::string &key,
                                      TDateTime value)
{
    const DaySecond ds = splitDateTime(m_fileName, value);
    std::string text = formatDate(ds.day);
    if (ds.second != 0)
        text += " " + formatTime(ds.second);
    WriteText(section, key, text);
}

void TCustomIniFile::WriteReal(const std::string &section, const std::string &key, double value)
{
    WriteText(section, key, formatReal(value));
}

void TCustomIniFile::WriteTimeOnly(const std::string &section, const std::string &key,
                                   TDateTime value)
{
    WriteText(section, key, formatTime(splitDateTime(m_fileName, value).second));
}

// ================================================================================================
// String lists

TObject::~TObject() = default;

TStringList::Item &TStringList::Item::operator=(Item &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_object = std::exchange(other.m_object, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_flags = std::exchange(other.m_flags, 0);
    }
    return *this;
}

void TStringList::Item::release()
{
    if (m_flags & OwnsData)
        delete[] m_data;
    if (m_flags & OwnsObject)
        delete m_object;
    m_data = nullptr;
    m_object = nullptr;
    m_flags = 0;
}

TStringList::Item TStringList::Item::ofSize(size_t size)
{
    if (size > UINT32_MAX)
        throw std::length_error("TStringList: a string of 4 GB or more");
    Item item;
    if (size) {
        item.m_data = new char[size];
        item.m_flags = OwnsData;
    }
    item.m_size = uint32_t(size);
    return item;
}

TStringList::Item TStringList::Item::copyOf(std::string_view s, std::unique_ptr<TObject> object)
{
    Item item = ofSize(s.size());
    if (!s.empty())
        std::memcpy(item.data(), s.data(), s.size());
    item.setObject(std::move(object));
    return item;
}

TStringList::Item TStringList::Item::viewOf(std::string_view s)
{
    if (s.size() > UINT32_MAX)
        throw std::length_error("TStringList: a string of 4 GB or more");
    Item item;
    item.m_data = s.data();
    item.m_size = uint32_t(s.size());
    return item;
}

void TStringList::Item::setObject(std::unique_ptr<TObject> object)
{
    if (m_flags & OwnsObject)
        delete m_object;
    m_object = object.release();
    m_flags = m_object ? (m_flags | OwnsObject) : (m_flags & ~uint32_t(OwnsObject));
}

void TStringList::Item::setBorrowedObject(TObject *object)
{
    setObject(nullptr);
    m_object = object;
}

std::unique_ptr<TObject> TStringList::Item::takeObject()
{
    if (!(m_flags & OwnsObject)) {
        // A borrowed object stays with its owner; the new item borrows it too.
        return nullptr;
    }
    m_flags &= ~uint32_t(OwnsObject);
    return std::unique_ptr<TObject>(std::exchange(m_object, nullptr));
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

std::string_view TStringList::Strings(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)].text();
}

TObject *TStringList::Objects(int index) const
{
    checkIndex(index);
    return m_items[size_t(index)].object();
}

std::string TStringList::Names(int index) const
{
    const std::string_view s = Strings(index);
    return std::string(s.substr(0, s.find('=')));
}

int TStringList::Add(std::string_view s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(std::string_view s, std::unique_ptr<TObject> object)
{
    m_items.push_back(Item::copyOf(s, std::move(object)));
    Appended();
    return Count() - 1;
}

void TStringList::Insert(int index, std::string_view s)
{
    if (index < 0 || index > Count())
        checkIndex(index);
    m_items.insert(m_items.begin() + index, Item::copyOf(s));
    Changed();
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Put(int index, std::string_view s)
{
    checkIndex(index);
    Item &item = m_items[size_t(index)];
    TObject *const object = item.object();
    std::unique_ptr<TObject> owned = item.takeObject();
    Item copy = Item::copyOf(s);
    if (owned)
        copy.setObject(std::move(owned));
    else
        copy.setBorrowedObject(object);
    item = std::move(copy);
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    checkIndex(index1);
    checkIndex(index2);
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
    Changed();
}

void TStringList::Sort()
{
    if (m_caseSensitive) {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Item &a, const Item &b) { return a.text() < b.text(); });
    } else {
        std::stable_sort(m_items.begin(), m_items.end(), [](const Item &a, const Item &b) {
            return IniText::upper(a.text()) < IniText::upper(b.text());
        });
    }
    Changed();
}

void TStringList::Clear()
{
    m_items.clear();
    Changed();
}

void TStringList::Reserve(int count)
{
    m_items.reserve(size_t(std::max(count, 0)));
}

void TStringList::SetCaseSensitive(bool on)
{
    if (m_caseSensitive == on)
        return;
    m_caseSensitive = on;
    Changed();
}

int TStringList::IndexOf(std::string_view s) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string_view t = m_items[size_t(i)].text();
        if (m_caseSensitive ? t == s : IniText::equalsIgnoreCase(t, s))
            return i;
    }
    return -1;
}

int TStringList::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string_view t = m_items[size_t(i)].text();
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (m_caseSensitive ? t.substr(0, eq) == name
                            : IniText::equalsIgnoreCase(t.substr(0, eq), name))
            return i;
    }
    return -1;
}

// ---- TStringHash --------------------------------------------------------------------------------

namespace {

// The bucket hash and an independent check hash (FNV-1a) in one pass.
inline void hashBoth(std::string_view key, uint32_t &hash, uint32_t &check)
{
    uint32_t h = 0;
    uint32_t c = 2166136261u;
    for (const char ch : key) {
        const auto b = static_cast<unsigned char>(ch);
        h = ((h << 2) | (h >> 30)) ^ b;
        c = (c ^ b) * 16777619u;
    }
    hash = h;
    check = c;
}

} // namespace

// Items added since the last Compact(): chain heads per bucket and links (-1 ends a chain; the
// bucket's packed run follows).
struct TStringHash::Linked
{
    struct Item
    {
        uint32_t check;
        int32_t next;
        int32_t value;
        uint32_t keyLength;
        size_t keyOffset; // into keys
        const void *ref;
    };
    std::vector<int32_t> heads = std::vector<int32_t>(BucketCount, -1);
    std::vector<Item> items;
    std::string keys;
    std::string_view keyOf(const Item &item) const
    {
        return {keys.data() + item.keyOffset, item.keyLength};
    }
};

// The packed block: the bucket runs as 257 offsets (16-bit when there are fewer than 65536
// items, else 32-bit; none in a small table); per item a slot {check, value, ref}, scanned by
// lookups; per item the offset of its key record; the key records {length, bytes}, each aligned
// to 4 bytes.
struct TStringHash::Packed
{
    struct Slot
    {
        uint32_t check;
        int32_t value;
        const void *ref;
    };
    // A small table has no runs: a lookup scans all its slots, which are in chain order bucket by
    // bucket. Equal keys share a bucket, so the first equal key met is the head-most of its chain,
    // as a chain walk finds it; and the slots start the block, one fetch away from the owner.
    static constexpr size_t SmallCount = 32;
    static bool small(size_t count) { return count <= SmallCount; }
    static bool narrow(size_t count) { return count < 65536; }
    static size_t runsBytes(size_t count)
    {
        if (small(count))
            return 0;
        return ((BucketCount + 1) * (narrow(count) ? 2 : 4) + 15) & ~size_t(15);
    }
    static size_t recordBytes(size_t keyLength) { return 4 + ((keyLength + 3) & ~size_t(3)); }
    static size_t recordsAt(size_t count)
    {
        return runsBytes(count) + count * sizeof(Slot) + ((count * 4 + 7) & ~size_t(7));
    }

    const char *base;
    size_t count;
    bool keys = true; // a block without keys ends after the slots
    // Where the bucket's run starts (not in a small table).
    uint32_t runStart(size_t bucket) const
    {
        return narrow(count) ? reinterpret_cast<const uint16_t *>(base)[bucket]
                             : reinterpret_cast<const uint32_t *>(base)[bucket];
    }
    const Slot *slots() const { return reinterpret_cast<const Slot *>(base + runsBytes(count)); }
    std::string_view key(size_t item) const
    {
        uint32_t record, length;
        std::memcpy(&record, base + runsBytes(count) + count * sizeof(Slot) + item * 4, 4);
        std::memcpy(&length, base + record, 4);
        return {base + record + 4, length};
    }
};

TStringHash::TStringHash() = default;

TStringHash::~TStringHash() = default;

TStringHash::TStringHash(TStringHash &&) noexcept = default;

TStringHash &TStringHash::operator=(TStringHash &&) noexcept = default;

uint32_t TStringHash::HashOf(std::string_view key)
{
    uint32_t h = 0;
    for (const char ch : key)
        h = ((h << 2) | (h >> 30)) ^ static_cast<unsigned char>(ch);
    return h;
}

void TStringHash::Add(std::string_view key, int32_t value, const void *ref)
{
    uint32_t hash, check;
    hashBoth(key, hash, check);
    if (!m_linked)
        m_linked = std::make_unique<Linked>();
    Linked &l = *m_linked;
    const size_t bucket = hash % BucketCount;
    l.items.push_back(
        Linked::Item{check, l.heads[bucket], value, uint32_t(key.size()), l.keys.size(), ref});
    l.heads[bucket] = int32_t(l.items.size() - 1);
    l.keys.append(key);
}

// Walks the key's chain: the linked items from the head, then the bucket's packed run. `match`
// is called as match(value, ref, storedKey) for items whose check hash matches, where storedKey()
// gives the item's key. On a match *refOut is the item's ref.
template<class Match>
int32_t TStringHash::find(std::string_view key, Match &&match, const void **refOut) const
{
    uint32_t hash, check;
    hashBoth(key, hash, check);
    const size_t bucket = hash % BucketCount;
    if (m_linked) {
        const Linked &l = *m_linked;
        for (int32_t i = l.heads[bucket]; i >= 0; i = l.items[size_t(i)].next) {
            const Linked::Item &item = l.items[size_t(i)];
            if (item.check == check && match(item.value, item.ref, [&] { return l.keyOf(item); })) {
                if (refOut)
                    *refOut = item.ref;
                return item.value;
            }
        }
    }
    if (m_packedCount == 0)
        return -1;
    const Packed packed{reinterpret_cast<const char *>(m_packed.get()), size_t(m_packedCount),
                        m_packedKeys};
    const Packed::Slot *slots = packed.slots();
    const bool small = Packed::small(packed.count);
    uint32_t i = small ? 0 : packed.runStart(bucket);
    const uint32_t end = small ? uint32_t(packed.count) : packed.runStart(bucket + 1);
    auto matches = [&](uint32_t at) {
        if (!match(slots[at].value, slots[at].ref, [&] { return packed.key(at); }))
            return false;
        if (refOut)
            *refOut = slots[at].ref;
        return true;
    };
#if defined(__SSE2__)
    // One slot per 16 bytes, its check in lane 0; four slots per round, the first nearest the
    // chain's head.
    const __m128i needle = _mm_set1_epi32(int(check));
    for (; i + 4 <= end; i += 4) {
        const auto *p = reinterpret_cast<const __m128i *>(slots + i);
        const __m128i c01 = _mm_unpacklo_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
        const __m128i c23 = _mm_unpacklo_epi32(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
        unsigned mask = unsigned(_mm_movemask_ps(
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_unpacklo_epi64(c01, c23), needle))));
        while (mask) {
            const uint32_t at = i + uint32_t(__builtin_ctz(mask));
            if (matches(at))
                return slots[at].value;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < end; ++i) {
        if (slots[i].check == check && matches(i))
            return slots[i].value;
    }
    return -1;
}

int32_t TStringHash::ValueOf(std::string_view key) const
{
    if (!m_packedKeys)
        throw std::logic_error("TStringHash: ValueOf on a table without keys");
    return find(
        key, [&](int32_t, const void *, auto storedKey) { return storedKey() == key; }, nullptr);
}

int32_t TStringHash::ValueWhere(std::string_view key, KeyTest isKeyOf, const void *context,
                                const void **ref) const
{
    return find(
        key,
        [&](int32_t value, const void *itemRef, auto) { return isKeyOf(context, value, itemRef); },
        ref);
}

void TStringHash::Clear()
{
    m_linked.reset();
    m_packed.reset();
    m_packedCount = 0;
    m_packedKeys = true;
}

void TStringHash::HashesOf(std::string_view key, uint32_t &hash, uint32_t &check)
{
    hashBoth(key, hash, check);
}

void TStringHash::AssignHashed(const Hashed *items, size_t count, size_t stride)
{
    Clear();
    const auto itemAt = [items, stride](size_t i) -> const Hashed & {
        return *reinterpret_cast<const Hashed *>(reinterpret_cast<const char *>(items)
                                                 + i * stride);
    };
    if (count == 0)
        return;
    if (count > size_t(INT32_MAX))
        throw std::length_error("TStringHash: too many keys");
    // Counting sort by bucket straight into the block; within a bucket the later item goes
    // first, as head insertion would have put it.
    uint32_t runs[BucketCount + 1] = {};
    for (size_t i = 0; i < count; ++i)
        ++runs[itemAt(i).hash % BucketCount + 1];
    for (size_t b = 0; b < BucketCount; ++b)
        runs[b + 1] += runs[b];
    const size_t bytes = Packed::runsBytes(count) + count * sizeof(Packed::Slot);
    // Every byte is written below: no need to clear the block first.
    std::unique_ptr<uint64_t[], LargeMemory::LargeDeleter> block(
        static_cast<uint64_t *>(LargeMemory::acquireLarge(bytes)));
    char *base = reinterpret_cast<char *>(block.get());
    for (size_t b = 0; b <= BucketCount && !Packed::small(count); ++b) {
        if (Packed::narrow(count)) {
            const auto v = uint16_t(runs[b]);
            std::memcpy(base + b * 2, &v, 2);
        } else {
            std::memcpy(base + b * 4, &runs[b], 4);
        }
    }
    if (!Packed::small(count))
        std::memset(base + (BucketCount + 1) * (Packed::narrow(count) ? 2 : 4), 0,
                    Packed::runsBytes(count) - (BucketCount + 1) * (Packed::narrow(count) ? 2 : 4));
    auto *slots = reinterpret_cast<Packed::Slot *>(base + Packed::runsBytes(count));
    uint32_t fill[BucketCount];
    std::copy(runs + 1, runs + BucketCount + 1, fill);
    for (size_t i = 0; i < count; ++i) {
        const Hashed &item = itemAt(i);
        slots[--fill[item.hash % BucketCount]] = Packed::Slot{item.check, item.value, item.ref};
    }
    m_packed = std::move(block);
    m_packedCount = int32_t(count);
    m_packedKeys = false;
}

void TStringHash::Reserve(int count, size_t keyBytes)
{
    if (!m_linked)
        m_linked = std::make_unique<Linked>();
    m_linked->items.reserve(size_t(std::max(count, 0)));
    m_linked->keys.reserve(keyBytes);
}

// One item of a packed block, in its final place.
struct TStringHash::Placed
{
    uint32_t check;
    int32_t value;
    std::string_view key;
    const void *ref;
};

void TStringHash::pack(const std::vector<Placed> &order, const uint32_t *runs)
{
    const size_t count = order.size();
    size_t bytes = Packed::recordsAt(count);
    for (const Placed &p : order)
        bytes += Packed::recordBytes(p.key.size());
    if (bytes > UINT32_MAX)
        throw std::length_error("TStringHash: keys too large");
    std::unique_ptr<uint64_t[], LargeMemory::LargeDeleter> block(
        static_cast<uint64_t *>(LargeMemory::acquireLarge(bytes)));
    std::memset(block.get(), 0, bytes);
    char *base = reinterpret_cast<char *>(block.get());
    for (size_t b = 0; b <= BucketCount && !Packed::small(count); ++b) {
        if (Packed::narrow(count)) {
            const auto v = uint16_t(runs[b]);
            std::memcpy(base + b * 2, &v, 2);
        } else {
            std::memcpy(base + b * 4, &runs[b], 4);
        }
    }
    auto *slots = reinterpret_cast<Packed::Slot *>(base + Packed::runsBytes(count));
    char *offsets = base + Packed::runsBytes(count) + count * sizeof(Packed::Slot);
    size_t record = Packed::recordsAt(count);
    for (size_t n = 0; n < count; ++n) {
        const Placed &p = order[n];
        slots[n] = Packed::Slot{p.check, p.value, p.ref};
        const auto at = uint32_t(record);
        const auto length = uint32_t(p.key.size());
        std::memcpy(offsets + n * 4, &at, 4);
        std::memcpy(base + record, &length, 4);
        if (length)
            std::memcpy(base + record + 4, p.key.data(), length);
        record += Packed::recordBytes(length);
    }
    m_packed = std::move(block);
    m_packedCount = int32_t(count);
}

void TStringHash::Compact()
{
    if (!m_linked)
        return;
    if (!m_packedKeys)
        throw std::logic_error("TStringHash: Compact on a table without keys");
    const Linked &l = *m_linked;
    const Packed old{reinterpret_cast<const char *>(m_packed.get()), size_t(m_packedCount)};
    // Per bucket: the linked items from the head, then the bucket's old run.
    std::vector<Placed> order;
    order.reserve(l.items.size() + size_t(m_packedCount));
    std::vector<uint32_t> runs(BucketCount + 1, 0);
    for (size_t b = 0; b < BucketCount; ++b) {
        runs[b] = uint32_t(order.size());
        for (int32_t i = l.heads[b]; i >= 0; i = l.items[size_t(i)].next) {
            const Linked::Item &item = l.items[size_t(i)];
            order.push_back(Placed{item.check, item.value, l.keyOf(item), item.ref});
        }
        const bool small = Packed::small(old.count);
        const uint32_t end = small ? uint32_t(old.count) : old.runStart(b + 1);
        for (uint32_t i = small ? 0 : old.runStart(b); i < end; ++i) {
            // A small table keeps no runs: its items are picked out by their keys' buckets.
            if (small && HashOf(old.key(i)) % BucketCount != b)
                continue;
            const Packed::Slot &slot = old.slots()[i];
            order.push_back(Placed{slot.check, slot.value, old.key(i), slot.ref});
        }
    }
    runs[BucketCount] = uint32_t(order.size());
    auto keepOld = std::move(m_packed); // `order` points into it until packed
    pack(order, runs.data());
    m_linked.reset();
}

namespace {

// Scratch buffers of one thread, reused by every rebuild so that building the hash of a small
// list costs one allocation; buffers grown by a large list are given back after use.
template<class T>
struct Scratch
{
    T &get()
    {
        value.clear();
        return value;
    }
    void done()
    {
        if (value.capacity() > 65536)
            T().swap(value);
    }
    T value;
};

} // namespace

void TStringHash::Assign(const std::vector<std::pair<std::string_view, int32_t>> &items)
{
    std::vector<Entry> entries;
    entries.reserve(items.size());
    for (const auto &[key, value] : items)
        entries.push_back(Entry{key, value});
    Assign(entries);
}

void TStringHash::Assign(const std::vector<Entry> &items)
{
    Clear();
    // Counting sort by bucket; within a bucket the later item goes first, as head insertion
    // would have put it.
    thread_local Scratch<std::vector<uint32_t>> hashScratch, checkScratch;
    thread_local Scratch<std::vector<Placed>> orderScratch;
    std::vector<uint32_t> &hashes = hashScratch.get();
    std::vector<uint32_t> &checks = checkScratch.get();
    std::vector<Placed> &order = orderScratch.get();
    hashes.resize(items.size());
    checks.resize(items.size());
    order.resize(items.size());
    uint32_t runs[BucketCount + 1] = {};
    for (size_t i = 0; i < items.size(); ++i) {
        hashBoth(items[i].key, hashes[i], checks[i]);
        ++runs[hashes[i] % BucketCount + 1];
    }
    for (size_t b = 0; b < BucketCount; ++b)
        runs[b + 1] += runs[b];
    uint32_t fill[BucketCount];
    std::copy(runs + 1, runs + BucketCount + 1, fill);
    for (size_t i = 0; i < items.size(); ++i)
        order[--fill[hashes[i] % BucketCount]]
            = Placed{checks[i], items[i].value, items[i].key, items[i].ref};
    pack(order, runs);
    hashScratch.done();
    checkScratch.done();
    orderScratch.done();
}

// ---- THashedStringList --------------------------------------------------------------------------

THashedStringList::THashedStringList() = default;

THashedStringList::~THashedStringList() = default;

template<class F>
int THashedStringList::withHashKey(std::string_view s, F &&lookup) const
{
    if (CaseSensitive())
        return lookup(s);
    // Most names fit on the stack: no allocation per lookup.
    char buf[256];
    if (s.size() <= sizeof buf) {
        IniText::upperInto(buf, s);
        return lookup(std::string_view(buf, s.size()));
    }
    return lookup(IniText::upper(s));
}

void THashedStringList::addToHash(TStringHash &hash, std::string_view key, int index,
                                  const void *ref) const
{
    withHashKey(key, [&](std::string_view k) {
        hash.Add(k, index, ref);
        return 0;
    });
}

namespace {

// The items of a rebuild, reused by every rebuild of this thread; what a large list made it grow
// to is given back after use.
using HashedItems = std::vector<TStringHash::Hashed, LargeMemory::LargeAllocator<TStringHash::Hashed>>;

HashedItems &hashScratch()
{
    thread_local HashedItems items;
    items.clear();
    return items;
}

void releaseHashScratch(HashedItems &items)
{
    if (items.capacity() > 65536)
        HashedItems().swap(items);
}

} // namespace

// The hashes of a key as the list looks it up: upper-cased unless the list is case-sensitive.
TStringHash::Hashed THashedStringList::hashedKey(std::string_view key, int index,
                                                 const void *ref) const
{
    TStringHash::Hashed item{0, 0, index, ref};
    withHashKey(key, [&item](std::string_view k) {
        TStringHash::HashesOf(k, item.hash, item.check);
        return 0;
    });
    return item;
}

void THashedStringList::rebuildValueHash() const
{
    auto &items = hashScratch();
    items.reserve(size_t(Count()));
    // The ref of a string is its object: whoever finds a string by its text usually wants it.
    for (int i = 0; i < Count(); ++i)
        items.push_back(hashedKey(Strings(i), i, Objects(i)));
    m_valueHash.AssignHashed(items.data(), items.size());
    releaseHashScratch(items);
    m_valueHashValid = true;
}

void THashedStringList::adoptValueHash(const TStringHash::Hashed *items, size_t count,
                                       size_t stride)
{
    m_valueHash.AssignHashed(items, count, stride);
    m_valueHashValid = true;
}

void THashedStringList::rebuildNameHash() const
{
    auto &items = hashScratch();
    items.reserve(size_t(Count()));
    for (int i = 0; i < Count(); ++i) {
        const std::string_view s = Strings(i);
        const size_t eq = s.find('=');
        if (eq != std::string_view::npos)
            items.push_back(hashedKey(s.substr(0, eq), i, s.data()));
    }
    m_nameHash.AssignHashed(items.data(), items.size());
    releaseHashScratch(items);
    m_nameHashValid = true;
}

namespace {

// What a hash lookup of a list checks a candidate against: the searched text.
struct Candidate
{
    const TStringList *list;
    std::string_view text;
    bool sameText(std::string_view stored) const
    {
        return list->CaseSensitive() ? stored == text : IniText::equalsIgnoreCase(stored, text);
    }
};

} // namespace

// The hash finds candidates by the key's hashes; the list's own string confirms them, instead
// of the hash's copy of the key.
int THashedStringList::findValue(std::string_view s, const void **object) const
{
    if (!m_valueHashValid)
        rebuildValueHash();
    const Candidate candidate{this, s};
    return withHashKey(s, [&](std::string_view key) {
        return m_valueHash.ValueWhere(
            key,
            [](const void *c, int32_t index, const void *ref) {
                const auto &cand = *static_cast<const Candidate *>(c);
                // The caller goes on to the object (the ref): fetch it while the text is compared.
                if (ref) {
                    __builtin_prefetch(ref);
                    __builtin_prefetch(static_cast<const char *>(ref) + 64);
                }
                return cand.sameText(cand.list->Strings(index));
            },
            &candidate, object);
    });
}

int THashedStringList::IndexOf(std::string_view s) const
{
    return findValue(s, nullptr);
}

TObject *THashedStringList::ObjectOf(std::string_view s) const
{
    const void *object = nullptr;
    if (findValue(s, &object) < 0)
        return nullptr;
    return static_cast<TObject *>(const_cast<void *>(object));
}

int THashedStringList::IndexOfName(std::string_view name) const
{
    if (!m_nameHashValid)
        rebuildNameHash();
    // A hit reads its line next through the list's items: fetch them while the hash is searched.
    prefetchItems();
    const Candidate candidate{this, name};
    return withHashKey(name, [&](std::string_view key) {
        return m_nameHash.ValueWhere(
            key,
            [](const void *c, int32_t, const void *ref) {
                // The ref is the line's text, which holds an "=": compare the name before it there,
                // without a step through the list's items.
                const auto &cand = *static_cast<const Candidate *>(c);
                const auto *line = static_cast<const char *>(ref);
                const size_t n = cand.text.size();
                // memchr stops at the line's first "=", so it never reads past the line.
                if (std::memchr(line, '=', n + 1) != line + n)
                    return false;
                return cand.sameText(std::string_view(line, n));
            },
            &candidate);
    });
}

void TStringList::prefetchItems() const
{
    // A hit reads its item next: fetch a short list's items while the hash is searched, instead
    // of after it.
    const auto &items = m_items;
    const size_t bytes = std::min<size_t>(items.size() * sizeof(items[0]), 512);
    const char *p = reinterpret_cast<const char *>(items.data());
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
}

void THashedStringList::Changed()
{
    m_valueHashValid = false;
    m_nameHashValid = false;
}

void THashedStringList::Appended()
{
    // A string added at the end goes to the head of its chain, exactly where a rebuild would put
    // it, so a valid hash stays valid without one.
    const int index = Count() - 1;
    const std::string_view s = Strings(index);
    if (m_valueHashValid)
        addToHash(m_valueHash, s, index, Objects(index));
    if (m_nameHashValid) {
        const size_t eq = s.find('=');
        if (eq != std::string_view::npos)
            addToHash(m_nameHash, s.substr(0, eq), index, s.data());
    }
}

// ================================================================================================
// TMemIniFile

namespace {

// A trimmed line that is no blank line, comment or header, as a section stores it: the line
// itself, or `name` "=" `value` when blanks stand around its first "=" (they go).
struct StoredLine
{
    std::string_view line;
    std::string_view name, value; // set when `joined`
    bool joined = false;

    // A line stored already.
    static StoredLine asStored(std::string_view stored)
    {
        StoredLine l;
        l.line = stored;
        return l;
    }
    StoredLine() = default;
    explicit StoredLine(std::string_view t) : line(t)
    {
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos)
            return;
        name = IniText::trimRight(t.substr(0, eq));
        value = IniText::trimLeft(t.substr(eq + 1));
        joined = name.size() != eq || value.size() != t.size() - eq - 1;
    }
    size_t size() const { return joined ? name.size() + 1 + value.size() : line.size(); }
    void appendTo(std::string &out) const
    {
        if (joined)
            out.append(name).append(1, '=').append(value);
        else
            out.append(line);
    }
};

bool isHeader(std::string_view t)
{
    return !t.empty() && t.front() == '[' && t.back() == ']';
}

// Calls f(StoredLine) for each stored line of a section's text.
template<class F>
void forEachStoredLine(std::string_view text, F &&f)
{
    IniText::forEachLine(text, [&f](std::string_view raw, std::string_view) {
        const std::string_view t = trim(raw);
        if (!t.empty() && t.front() != ';')
            f(StoredLine(t));
    });
}

struct HeaderLine
{
    const char *start;          // the line's first byte
    std::string_view name;      // trimmed
    const char *body;           // the next line's first byte
    TStringHash::Hashed hashed; // of the name, as the section list looks it up
};

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// The section header lines of a text, in order. A header's first non-blank byte is "[", so the
// search goes from "[" to "[" instead of through every line.
using HeaderLines = std::vector<HeaderLine, LargeMemory::LargeAllocator<HeaderLine>>;

// `hashName(name, index)` gives the hashes of a section name: worked out here, while the name's
// bytes are at hand, instead of in another pass over a text too large for the caches.
template<class HashName>
HeaderLines findHeaders(std::string_view text, HashName &&hashName)
{
    HeaderLines headers;
    // Room for a header every 32 bytes, more than real files have: the memory is only taken as it
    // is filled, and growing a large list would copy it.
    headers.reserve(text.size() / 32 + 16);
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *p = begin;
    while (p < end) {
        const auto *bracket = static_cast<const char *>(std::memchr(p, '[', size_t(end - p)));
        if (!bracket)
            break;
        const char *start = bracket;
        while (start > begin && IniText::isBlank(start[-1]) && !isLineBreak(start[-1]))
            --start;
        const char *stop = IniText::findLineBreak(bracket, end);
        if (start == begin || isLineBreak(start[-1])) {
            const std::string_view t
                = IniText::trimRight(std::string_view(bracket, size_t(stop - bracket)));
            if (t.size() >= 2 && t.back() == ']') {
                const char *body = stop;
                if (body < end && *body == '\r')
                    ++body;
                if (body < end && *body == '\n' && (body == stop || body[-1] == '\r'))
                    ++body;
                const std::string_view name = trim(t.substr(1, t.size() - 2));
                headers.push_back(
                    HeaderLine{start, name, body, hashName(name, int(headers.size()))});
            }
        }
        // The rest of the line cannot start a header.
        p = stop;
    }
    return headers;
}

} // namespace

// The lines of one section. A section read from a file keeps the text of its lines and parses
// it into the list when it is first used: most sections of a large database are not looked at in
// one run, and a load that only finds the section headers costs little more than reading the
// file. The text lives in the file's bytes the TMemIniFile keeps.
class TMemIniFile::Section : public THashedStringList
{
public:
    // The section's text, to be parsed when first used.
    void setText(std::string_view text)
    {
        m_text = text.data();
        m_size = text.size();
    }

    // Parses the pending text into the list; once parsed, nothing.
    void parse()
    {
        if (!m_text)
            return;
        const std::string_view text(m_text, m_size);
        m_text = nullptr;
        // Collected first, so that the list is allocated once at its final size.
        thread_local std::vector<Item> scratch;
        scratch.clear();
        forEachStoredLine(text, [](const StoredLine &l) { scratch.push_back(itemOf(l, true)); });
        m_items.reserve(scratch.size());
        for (Item &item : scratch)
            m_items.push_back(std::move(item));
        scratch.clear();
        if (scratch.capacity() > 4096)
            std::vector<Item>().swap(scratch);
        Changed();
    }

    // Calls f(StoredLine) for each line, without parsing pending text into the list.
    template<class F>
    void forEachLine(F &&f) const
    {
        if (m_text) {
            forEachStoredLine(std::string_view(m_text, m_size), f);
            return;
        }
        for (int i = 0; i < Count(); ++i)
            f(StoredLine::asStored(Strings(i)));
    }

    // The stored line as an item: pointing into the text it came from when `external`.
    static Item itemOf(const StoredLine &l, bool external)
    {
        if (!l.joined)
            return external ? Item::viewOf(l.line) : Item::copyOf(l.line);
        Item item = Item::ofSize(l.size());
        char *out = item.data();
        std::memcpy(out, l.name.data(), l.name.size());
        out[l.name.size()] = '=';
        std::memcpy(out + l.name.size() + 1, l.value.data(), l.value.size());
        return item;
    }

    void appendLines(std::vector<Item> &items)
    {
        m_items.reserve(m_items.size() + items.size());
        for (Item &item : items)
            m_items.push_back(std::move(item));
        items.clear();
        Changed();
    }

private:
    const char *m_text = nullptr; // pending text, null once parsed
    size_t m_size = 0;
};

// Parses lines handed one by one into sections, each copied (LoadLines).
class TMemIniFile::Loader
{
public:
    explicit Loader(TMemIniFile &ini) : m_ini(ini) {}
    ~Loader() { finish(); }

    void line(std::string_view raw)
    {
        const std::string_view t = trim(raw);
        if (t.empty() || t.front() == ';')
            return;
        if (isHeader(t)) {
            finish();
            m_current = &m_ini.NewSection(std::string(trim(t.substr(1, t.size() - 2))));
            return;
        }
        if (m_current)
            m_pending.push_back(Section::itemOf(StoredLine(t), false));
    }

    void finish()
    {
        if (m_current)
            static_cast<Section *>(m_current)->appendLines(m_pending);
    }

private:
    TMemIniFile &m_ini;
    THashedStringList *m_current = nullptr;
    std::vector<TStringList::Item> m_pending;
};

TMemIniFile::TMemIniFile(const std::string &fileName) : TCustomIniFile(fileName)
{
    Reload();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Reload()
{
    if (FileName().empty()) {
        ClearAll();
        return;
    }
    FileIO::FileBytes bytes;
    const int err = FileIO::readFile(FileName(), bytes);
    if (err == ENOENT) {
        ClearAll();
        return;
    }
    if (err != 0)
        throw EFileError("Cannot open file \"" + FileName() + "\". " + FileIO::errorText(err));
    ClearAll();
    std::string_view text = IniText::textPart(bytes.view());
    text.remove_prefix(IniText::byteOrderMarkLength(text));
    m_text = std::move(bytes.data);
    // Only the headers are looked at here; each section keeps the text up to the next header.
    HeaderLines headers = findHeaders(text, [this](std::string_view name, int index) {
        return m_sections.hashedKey(name, index, nullptr);
    });
    // One block for all sections: a large file has many, and one allocation (in large pages
    // where the system has them) costs far less than one per section.
    const size_t count = headers.size();
    Section *loaded = nullptr;
    if (count) {
        std::shared_ptr<char> block = FileIO::allocateLarge(count * sizeof(Section));
        loaded = reinterpret_cast<Section *>(block.get());
        for (size_t i = 0; i < count; ++i)
            new (loaded + i) Section();
        m_loadedSections = std::shared_ptr<Section>(loaded, [block, count](Section *sections) {
            for (size_t i = 0; i < count; ++i)
                sections[i].~Section();
        });
    }
    auto &items = m_sections.m_items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char *bodyEnd = i + 1 < count ? headers[i + 1].start : text.data() + text.size();
        loaded[i].setText(std::string_view(headers[i].body, size_t(bodyEnd - headers[i].body)));
        TStringList::Item item = TStringList::Item::viewOf(headers[i].name);
        item.setBorrowedObject(loaded + i);
        items.push_back(std::move(item));
        headers[i].hashed.ref = loaded + i;
    }
    static_cast<TStringList &>(m_sections).Changed();
    if (count)
        m_sections.adoptValueHash(&headers[0].hashed, count, sizeof(HeaderLine));
}

void TMemIniFile::LoadLines(const std::vector<std::string> &lines)
{
    // Each string is one line, whatever bytes it holds.
    ClearAll();
    Loader loader(*this);
    for (const std::string &line : lines)
        loader.line(line);
}

void TMemIniFile::SaveLines(std::vector<std::string> &lines) const
{
    for (int s = 0; s < m_sections.Count(); ++s) {
        lines.push_back("[" + std::string(m_sections.Strings(s)) + "]");
        sectionAt(s).forEachLine([&lines](const StoredLine &line) {
            std::string text;
            text.reserve(line.size());
            line.appendTo(text);
            lines.push_back(std::move(text));
        });
        lines.emplace_back();
    }
}

void TMemIniFile::ClearAll()
{
    m_sections.Clear();
    m_loadedSections.reset();
    m_text.reset();
}

THashedStringList &TMemIniFile::NewSection(const std::string &name)
{
    auto lines = std::make_unique<Section>();
    THashedStringList &result = *lines;
    m_sections.AddObject(name, std::move(lines));
    return result;
}

THashedStringList *TMemIniFile::findSection(const std::string &section) const
{
    auto *lines = static_cast<Section *>(m_sections.ObjectOf(section));
    if (lines)
        lines->parse();
    return lines;
}

const TMemIniFile::Section &TMemIniFile::sectionAt(int index) const
{
    return *static_cast<const Section *>(m_sections.Objects(index));
}

std::string TMemIniFile::ReadText(const std::string &section, const std::string &key,
                                  const std::string &def)
{
    const THashedStringList *lines = findSection(section);
    if (!lines)
        return def;
    const int index = lines->IndexOfName(key);
    if (index < 0)
        return def;
    const std::string_view line = lines->Strings(index);
    return std::string(line.substr(line.find('=') + 1));
}

void TMemIniFile::WriteText(const std::string &section, const std::string &key,
                            const std::string &value)
{
    checkEntry(FileName(), section, key, &value);
    THashedStringList *lines = findSection(section);
    if (!lines)
        lines = &NewSection(section);
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append(1, '=').append(value);
    const int index = lines->IndexOfName(key);
    if (index >= 0)
        lines->Put(index, line);
    else
        lines->Add(line);
}

void TMemIniFile::ListKeys(const std::string &section, std::vector<std::string> &list)
{
    list.clear();
    const THashedStringList *lines = findSection(section);
    if (!lines)
        return;
    list.reserve(size_t(lines->Count()));
    for (int i = 0; i < lines->Count(); ++i) {
        const std::string_view line = lines->Strings(i);
        const size_t eq = line.find('=');
        list.emplace_back(eq == std::string_view::npos ? std::string_view() : line.substr(0, eq));
    }
}

void TMemIniFile::ListSections(std::vector<std::string> &list)
{
    list.clear();
    list.reserve(size_t(m_sections.Count()));
    for (int i = 0; i < m_sections.Count(); ++i)
        list.emplace_back(m_sections.Strings(i));
}

void TMemIniFile::ListLines(const std::string &section, std::vector<std::string> &list)
{
    list.clear();
    const THashedStringList *lines = findSection(section);
    if (!lines)
        return;
    list.reserve(size_t(lines->Count()));
    for (int i = 0; i < lines->Count(); ++i)
        list.emplace_back(lines->Strings(i));
}

void TMemIniFile::RemoveSection(const std::string &section)
{
    const int index = m_sections.IndexOf(section);
    if (index >= 0)
        m_sections.Delete(index);
}

void TMemIniFile::RemoveKey(const std::string &section, const std::string &key)
{
    THashedStringList *lines = findSection(section);
    if (!lines)
        return;
    const int index = lines->IndexOfName(key);
    if (index >= 0)
        lines->Delete(index);
}

namespace {

// Bytes appended to a buffer of a size known in advance (from acquireLarge: a large file's text
// would otherwise be built in small pages, one page fault each).
class TextBuffer
{
public:
    explicit TextBuffer(size_t size) : m_data(static_cast<char *>(LargeMemory::acquireLarge(size))) {}
    TextBuffer &append(std::string_view s)
    {
        std::memcpy(m_data.get() + m_size, s.data(), s.size());
        m_size += s.size();
        return *this;
    }
    std::string_view view() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<char, LargeMemory::LargeDeleter> m_data;
    size_t m_size = 0;
};

} // namespace

void TMemIniFile::Flush()
{
    size_t size = 0;
    for (int s = 0; s < m_sections.Count(); ++s) {
        size += m_sections.Strings(s).size() + 6;
        sectionAt(s).forEachLine([&size](const StoredLine &line) { size += line.size() + 2; });
    }
    TextBuffer text(size);
    for (int s = 0; s < m_sections.Count(); ++s) {
        text.append("[").append(m_sections.Strings(s)).append("]\r\n");
        sectionAt(s).forEachLine([&text](const StoredLine &line) {
            if (line.joined)
                text.append(line.name).append("=").append(line.value);
            else
                text.append(line.line);
            text.append("\r\n");
        });
        text.append("\r\n");
    }
    const int err = FileIO::writeFileAtomic(FileName(), text.view());
    if (err != 0)
        throw EFileError("Cannot create file \"" + FileName() + "\". " + FileIO::errorText(err));
}

// ================================================================================================
// TIniFile

TIniFile::TIniFile(const std::string &fileName) : TCustomIniFile(fileName)
{}

TIniFile::~TIniFile()
{
    Flush();
}

std::string TIniFile::ReadText(const std::string &section, const std::string &key,
                               const std::string &def)
{
    if (trim(section).empty() || trim(key).empty())
        return def;
    return PrivateProfile::GetString(FileName(), section, key, def);
}

namespace {

// A write the file text could not give back under the same names.
void checkProfileEntry(const std::string &fileName, const std::string &section,
                       const std::string &key, const std::string &value)
{
    checkEntry(fileName, section, key, &value);
    if (trim(section).empty() || trim(key).empty()) {
        throw EIniFileException("Cannot write key \"" + printable(key) + "\" of section \""
                                + printable(section) + "\" to " + fileName
                                + ": section name and key may not be blank");
    }
}

} // namespace

void TIniFile::WriteText(const std::string &section, const std::string &key,
                         const std::string &value)
{
    checkProfileEntry(FileName(), section, key, value);
    if (!PrivateProfile::WriteString(FileName(), section, key, value))
        throwUnableToWrite(FileName());
}

void TIniFile::ListKeys(const std::string &section, std::vector<std::string> &list)
{
    if (trim(section).empty())
        return;
    list = PrivateProfile::GetKeyNames(FileName(), section);
}

void TIniFile::ListSections(std::vector<std::string> &list)
{
    list = PrivateProfile::GetSectionNames(FileName());
}

void TIniFile::ListLines(const std::string &section, std::vector<std::string> &list)
{
    list.clear();
    if (trim(section).empty())
        return;
    for (const auto &[key, value] : PrivateProfile::GetSectionEntries(FileName(), section))
        list.push_back(key + "=" + value);
}

void TIniFile::RemoveSection(const std::string &section)
{
    if (!PrivateProfile::DeleteSection(FileName(), section))
        throwUnableToWrite(FileName());
}

void TIniFile::RemoveKey(const std::string &section, const std::string &key)
{
    // A refused key removal is ignored, as the interface promises.
    PrivateProfile::DeleteKey(FileName(), section, key);
}

void TIniFile::Flush()
{
    PrivateProfile::Flush(FileName());
}

namespace {

// The name=value lines as entries for the profile routines, checked before anything is written.
// Lines without "=" or with a blank name are left out: the routines could not find them again.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string &fileName,
                                                           const std::string &section,
                                                           const std::vector<std::string> &lines)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::string name, value;
    for (const std::string &line : lines) {
        if (!SplitNameValue(line, name, value) || name.empty())
            continue;
        checkProfileEntry(fileName, section, name, value);
        entries.emplace_back(name, value);
    }
    return entries;
}

} // namespace

void TwIniFile::WriteLines(const std::string &section, const std::vector<std::string> &lines)
{
    const auto entries = entriesOf(FileName(), section, lines);
    if (entries.empty())
        return;
    if (!PrivateProfile::WriteStrings(FileName(), section, entries))
        throwUnableToWrite(FileName());
}

void TwIniFile::ReplaceLines(const std::string &section, const std::vector<std::string> &lines)
{
    checkProfileEntry(FileName(), section, "k", "");
    const auto entries = entriesOf(FileName(), section, lines);
    if (!PrivateProfile::ReplaceSection(FileName(), section, entries))
        throwUnableToWrite(FileName());
}

void TwIniFile::ReplaceLinesAtEnd(const std::string &section, const std::vector<std::string> &lines)
{
    ReplaceSectionsAtEnd({{section, lines}});
}

void TwIniFile::ReplaceSectionsAtEnd(
    const std::vector<std::pair<std::string, std::vector<std::string>>> &sections)
{
    std::vector<PrivateProfile::SectionEntries> all;
    all.reserve(sections.size());
    for (const auto &[section, lines] : sections) {
        checkProfileEntry(FileName(), section, "k", "");
        all.push_back({section, entriesOf(FileName(), section, lines)});
    }
    if (!PrivateProfile::ReplaceSectionsAtEnd(FileName(), all))
        throwUnableToWrite(FileName());
}

namespace {

// The entries as the profile routines take them, checked before anything is written: each key and
// value trimmed as a line's, keys that are blank left out.
std::vector<PrivateProfile::SectionEntries>
checkedSections(const std::string &fileName,
                const std::vector<std::pair<std::string, TwIniFile::Entries>> &sections)
{
    std::vector<PrivateProfile::SectionEntries> all;
    all.reserve(sections.size());
    for (const auto &[section, entries] : sections) {
        checkProfileEntry(fileName, section, "k", "");
        PrivateProfile::SectionEntries checked{section, {}};
        checked.entries.reserve(entries.size());
        for (const auto &[key, value] : entries) {
            std::string name(trim(key));
            if (name.empty())
                continue;
            std::string text(trim(value));
            checkProfileEntry(fileName, section, name, text);
            checked.entries.emplace_back(std::move(name), std::move(text));
        }
        all.push_back(std::move(checked));
    }
    return all;
}

} // namespace

void TwIniFile::ReplaceSectionEntriesAtEnd(
    const std::vector<std::pair<std::string, Entries>> &sections)
{
    if (!PrivateProfile::ReplaceSectionsAtEnd(FileName(), checkedSections(FileName(), sections)))
        throwUnableToWrite(FileName());
}

void TwIniFile::ReplaceSectionEntriesAtEnd(
    const PrivateProfile::Snapshot &read,
    const std::vector<std::pair<std::string, Entries>> &sections)
{
    if (read.File() != FileName())
        throw std::logic_error("The file read is " + read.File() + ", not " + FileName());
    if (!read.ReplaceSectionsAtEnd(checkedSections(FileName(), sections)))
        throwUnableToWrite(FileName());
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

bool SplitNameValue(const std::string &line, std::string &name, std::string &value)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
        name.clear();
        value.clear();
        return false;
    }
    const std::string_view l(line);
    name = trim(l.substr(0, eq));
    value = trim(l.substr(eq + 1));
    return true;
}
