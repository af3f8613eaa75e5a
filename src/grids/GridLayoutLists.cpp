/*
 * Writes and reads the text form of a grid's width, format-string and height lists. Writing
 * appends each present list as one line through appendList, with appendText quoting each format
 * string. Reading walks the text with one Reader whose position only moves forward, dispatches on
 * each list name and throws EStreamError at the first token that does not fit. The writer always
 * emits the lists in one fixed order, but the reader takes them in any order, each at most once.
 */
#include "GridLayoutLists.h"

#include "GridLayout.h"

#include <charconv>

namespace {

constexpr std::string_view ColWidthsName = "ColWidths";
constexpr std::string_view ColFormatStrName = "ColFormatStr";
constexpr std::string_view RowHeightsName = "RowHeights";

// Runs of printable characters share one pair of quotes, and each control character leaves the
// quotes as # with its decimal code, so tab, a tab character, stop becomes 'tab'#9'stop'. Bytes of
// 128 and up count as printable, so UTF-8 passes through unchanged inside the quotes.
void appendText(std::string &out, std::string_view text)
{
    bool quoted = false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            if (quoted)
                out += '\'';
            quoted = false;
            out += '#';
            out += std::to_string(u);
            continue;
        }
        if (!quoted)
            out += '\'';
        quoted = true;
        out += c;
        if (c == '\'')
            out += '\'';
    }
    if (quoted)
        out += '\'';
    // Without this an empty text would write nothing, and the reader needs at least one quote or #
    // to see a text.
    if (text.empty())
        out += "''";
}

// An empty list still writes its brackets, as "ColWidths = ()".
template<class T, class Item>
void appendList(std::string &out, std::string_view name, const std::vector<T> &items, Item item)
{
    out += name;
    out += " = (";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ' ';
        item(out, items[i]);
    }
    out += ")\n";
}

// Reads the tokens of the text form from the front of a view.
class Reader
{
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }
    // Only ASCII letters form a name, so the '=' after it ends the token even without a space
    // between them.
    std::string_view name()
    {
        skipSpace();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && isLetter(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start)
            fail("a list name expected");
        return m_text.substr(start, m_pos - start);
    }
    void expect(char c, std::string_view list)
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            fail(std::string(list) + ": '" + c + "' expected");
        ++m_pos;
    }
    // True and past the bracket when the list ends here.
    bool listEnds(std::string_view list)
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail(std::string(list) + ": ')' expected");
        if (m_text[m_pos] != ')')
            return false;
        ++m_pos;
        return true;
    }
    // The token is parsed as a 64-bit value, so an overlong number fails in from_chars or in the
    // range check instead of wrapping. A lone minus is an error; -5 is accepted, and 16777216
    // fails as out of range.
    int32_t size(std::string_view list)
    {
        skipSpace();
        const size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
            ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
            ++m_pos;
        const std::string_view token = m_text.substr(start, m_pos - start);
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (token.empty() || ec != std::errc() || end != token.data() + token.size())
            fail(std::string(list) + ": a size expected");
        if (value > MaxCellSize || value < -MaxCellSize)
            fail(std::string(list) + ": size " + std::string(token) + " out of range");
        return int32_t(value);
    }
    // A text is a chain of quoted pieces and #codes with nothing between them, joined into one
    // string; a space ends it, so 'a' 'b' are two items. Codes above 127 fail, so a #code only
    // ever stands for an ASCII character.
    std::string text(std::string_view list)
    {
        skipSpace();
        std::string out;
        bool any = false;
        while (m_pos < m_text.size() && (m_text[m_pos] == '\'' || m_text[m_pos] == '#')) {
            any = true;
            if (m_text[m_pos] == '#') {
                ++m_pos;
                const size_t start = m_pos;
                while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                    ++m_pos;
                unsigned code = 0;
                const auto [end, ec]
                    = std::from_chars(m_text.data() + start, m_text.data() + m_pos, code);
                if (m_pos == start || ec != std::errc() || code > 127)
                    fail(std::string(list) + ": a character code from 0 to 127 expected");
                out += char(code);
                continue;
            }
            ++m_pos; // opening quote
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(std::string(list) + ": a text without its closing quote");
                const char c = m_text[m_pos++];
                if (c == '\'') {
                    // A quote followed by another is an escaped quote and the piece goes on; any
                    // other quote closes the piece, and the outer loop then looks for a further '
                    // or #.
                    if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                        out += '\'';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                if (c == '\n' || c == '\r')
                    fail(std::string(list) + ": a line break inside a text");
                out += c;
            }
        }
        if (!any)
            fail(std::string(list) + ": a quoted text expected");
        return out;
    }
    [[noreturn]] void fail(const std::string &what) const
    {
        throw EStreamError("Error reading grid layout lists: " + what);
    }

private:
    static bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    void skipSpace()
    {
        while (m_pos < m_text.size()
               && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r'
                   || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

// An absent list writes nothing, while a present but empty list still writes its line, so the
// reader can tell the two apart.
std::string writeLayoutLists(const GridLayoutLists &lists)
{
    std::string out;
    const auto size = [](std::string &o, int32_t v) { o += std::to_string(v); };
    if (lists.ColWidths)
        appendList(out, ColWidthsName, *lists.ColWidths, size);
    if (lists.ColFormatStr)
        appendList(out, ColFormatStrName, *lists.ColFormatStr,
                   [](std::string &o, const std::string &t) { appendText(o, t); });
    if (lists.RowHeights)
        appendList(out, RowHeightsName, *lists.RowHeights, size);
    return out;
}

GridLayoutLists readLayoutLists(std::string_view text)
{
    GridLayoutLists lists;
    Reader r(text);
    // atEnd skips trailing spaces, so an empty or blank text gives lists that are all absent.
    while (!r.atEnd()) {
        const std::string_view name = r.name();
        // The list is marked present before its items are read, so "ColWidths = ()" gives an empty
        // vector rather than no list, and a second occurrence of the name is refused.
        auto sizes = [&](std::optional<std::vector<int32_t>> &target) {
            if (target)
                r.fail(std::string(name) + " given twice");
            target.emplace();
            r.expect('=', name);
            r.expect('(', name);
            while (!r.listEnds(name))
                target->push_back(r.size(name));
        };
        if (name == ColWidthsName) {
            sizes(lists.ColWidths);
        } else if (name == RowHeightsName) {
            sizes(lists.RowHeights);
        } else if (name == ColFormatStrName) {
            if (lists.ColFormatStr)
                r.fail(std::string(name) + " given twice");
            lists.ColFormatStr.emplace();
            r.expect('=', name);
            r.expect('(', name);
            while (!r.listEnds(name))
                lists.ColFormatStr->push_back(r.text(name));
        } else {
            r.fail("unknown list " + std::string(name));
        }
    }
    return lists;
}
