#include "PrivateProfile.h"

#include "FileIO.h"
#include "IniText.h"

#include <cerrno>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace PrivateProfile {

namespace {

using IniText::equalsIgnoreCase;
using IniText::trim;

enum class Kind { Other, Header, Key, Bare };

// What one line of INI text is; `name` is the section name of a header or the key of a key line.
struct LineInfo
{
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value; // trimmed, for key lines
};

LineInfo classify(std::string_view line)
{
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';')
        return {};
    if (t.front() == '[' && t.back() == ']')
        return {Kind::Header, trim(t.substr(1, t.size() - 2)), {}};
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return {Kind::Bare, {}, {}};
    return {Kind::Key, IniText::trimRight(t.substr(0, eq)), IniText::trimLeft(t.substr(eq + 1))};
}

std::string cutValue(std::string_view v, size_t maxLength = MaxValueLength)
{
    if (v.size() <= maxLength)
        return std::string(v);
    // Do not leave half a UTF-8 character at the end.
    size_t n = maxLength;
    size_t k = n;
    while (k > 0 && n - k < 3 && (static_cast<unsigned char>(v[k]) & 0xC0) == 0x80)
        --k;
    if (k < n && (static_cast<unsigned char>(v[k]) & 0xC0) == 0xC0)
        n = k;
    return std::string(v.substr(0, n));
}

// Names seen so far, without regard to case.
class NameSet
{
public:
    bool insert(std::string_view name) { return m_seen.insert(IniText::upper(name)).second; }

private:
    std::unordered_set<std::string> m_seen;
};

// Calls f(info) for every line of the first section named `section`.
template<class F>
void forEachLineOfSection(std::string_view text, std::string_view section, F &&f)
{
    enum { Before, Inside, After } state = Before;
    IniText::forEachLine(text, [&](std::string_view line, std::string_view) {
        if (state == After)
            return;
        const LineInfo info = classify(line);
        if (info.kind == Kind::Header) {
            if (state == Inside)
                state = After;
            else if (equalsIgnoreCase(info.name, section))
                state = Inside;
            return;
        }
        if (state == Inside)
            f(info);
    });
}

// The header line of a section. Built piece by piece: "[" + a temporary string trips a false
// GCC 12 -Wrestrict warning in release builds.
std::string headerLine(std::string_view section)
{
    std::string line = "[";
    line += section;
    line += ']';
    return line;
}

// A file held as lines, each with its own end bytes, so that writing it back gives the same bytes.
struct Line
{
    std::string text;
    std::string eol;
};

struct Document
{
    std::string head; // a byte-order mark, kept as it is
    std::vector<Line> lines;
    std::string tail; // from the first NUL on: not text, kept as it is

    std::string bytes() const
    {
        size_t n = head.size() + tail.size();
        for (const Line &l : lines)
            n += l.text.size() + l.eol.size();
        std::string out;
        out.reserve(n);
        out.append(head);
        for (const Line &l : lines)
            out.append(l.text).append(l.eol);
        out.append(tail);
        return out;
    }

    size_t findSection(std::string_view section, size_t from = 0) const
    {
        for (size_t i = from; i < lines.size(); ++i) {
            const LineInfo info = classify(lines[i].text);
            if (info.kind == Kind::Header && equalsIgnoreCase(info.name, section))
                return i;
        }
        return lines.size();
    }

    // One past the last line of the section whose header is at `header`.
    size_t sectionEnd(size_t header) const
    {
        for (size_t i = header + 1; i < lines.size(); ++i) {
            if (classify(lines[i].text).kind == Kind::Header)
                return i;
        }
        return lines.size();
    }

    // The last key or bare line of the section, or the header when it has none.
    size_t lastContentLine(size_t header, size_t end) const
    {
        size_t last = header;
        for (size_t i = header + 1; i < end; ++i) {
            const Kind k = classify(lines[i].text).kind;
            if (k == Kind::Key || k == Kind::Bare)
                last = i;
        }
        return last;
    }

    void insertLine(size_t at, std::string text)
    {
        if (at > 0 && lines[at - 1].eol.empty())
            lines[at - 1].eol = "\r\n";
        lines.insert(lines.begin() + std::ptrdiff_t(at), Line{std::move(text), "\r\n"});
    }

    // Returns whether anything changed.
    bool setKey(std::string_view section, std::string_view key, std::string_view value)
    {
        const size_t header = findSection(section);
        if (header == lines.size()) {
            if (!lines.empty()) {
                if (lines.back().eol.empty())
                    lines.back().eol = "\r\n";
                if (!trim(lines.back().text).empty())
                    lines.push_back(Line{std::string(), "\r\n"});
            }
            lines.push_back(Line{headerLine(section), "\r\n"});
            lines.push_back(Line{std::string(key) + "=" + std::string(value), "\r\n"});
            return true;
        }
        const size_t end = sectionEnd(header);
        for (size_t i = header + 1; i < end; ++i) {
            const LineInfo info = classify(lines[i].text);
            if (info.kind != Kind::Key || !equalsIgnoreCase(info.name, key))
                continue;
            // Keep the line's own text up to the value: its indent, key spelling and spacing.
            const std::string &old = lines[i].text;
            size_t keep = old.find('=') + 1;
            while (keep < old.size() && IniText::isBlank(old[keep]))
                ++keep;
            std::string text = old.substr(0, keep);
            text.append(value);
            if (text == old)
                return false;
            lines[i].text = std::move(text);
            return true;
        }
        insertLine(lastContentLine(header, end) + 1, std::string(key) + "=" + std::string(value));
        return true;
    }

    bool deleteKey(std::string_view section, std::string_view key)
    {
        bool changed = false;
        for (size_t header = findSection(section); header < lines.size();
             header = findSection(section, header + 1)) {
            size_t end = sectionEnd(header);
            for (size_t i = header + 1; i < end;) {
                const LineInfo info = classify(lines[i].text);
                if (info.kind == Kind::Key && equalsIgnoreCase(info.name, key)) {
                    lines.erase(lines.begin() + std::ptrdiff_t(i));
                    --end;
                    changed = true;
                } else {
                    ++i;
                }
            }
        }
        return changed;
    }

    // The header and key lines of a section holding the entries (a later entry of a key
    // replaces an earlier one).
    static std::vector<Line> sectionLines(std::string_view section,
                                          const std::vector<std::pair<std::string, std::string>> &entries)
    {
        std::vector<Line> out{Line{headerLine(section), "\r\n"}};
        for (const auto &[key, value] : entries) {
            const std::string_view name = trim(key);
            std::string text(name);
            text += '=';
            text += value;
            bool replaced = false;
            for (size_t i = 1; i < out.size() && !replaced; ++i) {
                if (equalsIgnoreCase(classify(out[i].text).name, name)) {
                    out[i].text = std::move(text);
                    replaced = true;
                }
            }
            if (!replaced)
                out.push_back(Line{std::move(text), "\r\n"});
        }
        return out;
    }

    // Adds a section at the end of the file, after an empty line, holding the entries.
    void appendSection(std::string_view section,
                       const std::vector<std::pair<std::string, std::string>> &entries)
    {
        if (!lines.empty()) {
            if (lines.back().eol.empty())
                lines.back().eol = "\r\n";
            if (!trim(lines.back().text).empty())
                lines.push_back(Line{std::string(), "\r\n"});
        }
        for (Line &line : sectionLines(section, entries))
            lines.push_back(std::move(line));
    }

    // Puts a section holding the entries in the place of the section whose header is at
    // `header`, up to its last key or bare line.
    void replaceSectionAt(size_t header, std::string_view section,
                          const std::vector<std::pair<std::string, std::string>> &entries)
    {
        const size_t last = lastContentLine(header, sectionEnd(header));
        std::vector<Line> fresh = sectionLines(section, entries);
        // The old last line's end stays, so that what follows is not joined to the section.
        fresh.back().eol = lines[last].eol.empty() ? "\r\n" : lines[last].eol;
        lines.erase(lines.begin() + std::ptrdiff_t(header),
                    lines.begin() + std::ptrdiff_t(last + 1));
        lines.insert(lines.begin() + std::ptrdiff_t(header), std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
    }

    // Replaces the first section of that name, the one every read finds, by the entries at the
    // end of the file. Other sections whose names differ from it only in case are someone's
    // data too and stay as they are; while one of them remains, the replacement takes the first
    // one's place instead of the end, so that reads still find it and not the older one.
    void replaceFirstSectionAtEnd(std::string_view section,
                                  const std::vector<std::pair<std::string, std::string>> &entries)
    {
        const size_t header = findSection(section);
        if (header < lines.size() && findSection(section, header + 1) < lines.size()) {
            replaceSectionAt(header, section, entries);
            return;
        }
        if (header < lines.size())
            deleteSection(section, header, true);
        appendSection(section, entries);
    }

    // Removes each section's header and lines up to its last key or bare line; comments and blank
    // lines after that stay, since they usually introduce the next section. Sections before
    // line `from` stay; with `onlyFirst` only the first one from there goes.
    bool deleteSection(std::string_view section, size_t from = 0, bool onlyFirst = false)
    {
        bool changed = false;
        size_t header = findSection(section, from);
        while (header < lines.size()) {
            const size_t last = lastContentLine(header, sectionEnd(header));
            lines.erase(lines.begin() + std::ptrdiff_t(header),
                        lines.begin() + std::ptrdiff_t(last + 1));
            // Do not leave two blank lines, or one at the top or the end, where the section was.
            const auto blank = [this](size_t i) { return trim(lines[i].text).empty(); };
            if (header < lines.size() && blank(header) && (header == 0 || blank(header - 1)))
                lines.erase(lines.begin() + std::ptrdiff_t(header));
            else if (header == lines.size() && header > 0 && blank(header - 1))
                lines.erase(lines.begin() + std::ptrdiff_t(--header));
            changed = true;
            if (onlyFirst)
                break;
            header = findSection(section, header);
        }
        return changed;
    }
};

// A file's bytes as a document.
void parse(std::string_view all, Document &doc)
{
    std::string_view text = IniText::textPart(all);
    doc.tail.assign(all.substr(text.size()));
    doc.head.assign(text.substr(0, IniText::byteOrderMarkLength(text)));
    text.remove_prefix(doc.head.size());
    IniText::forEachLine(text, [&doc](std::string_view line, std::string_view eol) {
        doc.lines.push_back(Line{std::string(line), std::string(eol)});
    });
}

// Reads the file into a document; a missing file is an empty one. Returns false when the file
// exists but cannot be read: changing it then would lose its content.
bool load(const std::string &file, Document &doc)
{
    FileIO::FileBytes bytes;
    const int err = FileIO::readFile(file, bytes);
    if (err == ENOENT)
        return true;
    if (err != 0)
        return false;
    parse(bytes.view(), doc);
    return true;
}

// change() for a caller that holds the folder's lock already.
template<class F>
bool changeLocked(const std::string &file, F &&f)
{
    Document doc;
    if (!load(file, doc))
        return false;
    if (!f(doc))
        return true;
    return FileIO::writeFileAtomic(file, doc.bytes()) == 0;
}

// Loads the file, applies `change` and writes the file back when it changed anything. Another
// program's change made between the reading and the writing would be lost under this one, so
// the two happen under the folder's lock.
template<class F>
bool change(const std::string &file, F &&f)
{
    const FileIO::FolderLock lock(FileIO::folderOfFile(file));
    return changeLocked(file, std::forward<F>(f));
}

// Document::replaceFirstSectionAtEnd of each section in turn, as one change of the document.
bool replaceSectionsAtEnd(Document &doc, const std::vector<SectionEntries> &sections)
{
    const std::string before = doc.bytes();
    for (const SectionEntries &s : sections)
        doc.replaceFirstSectionAtEnd(trim(s.section), s.entries);
    return doc.bytes() != before;
}

// The same as replaceSectionsAtEnd on the document of a text, in time linear in the text and the
// entries, where the document's way costs a search of the whole file for every section. It
// applies where no two sections share a name and every entry's line reads back under its own key
// (as the INI classes' checked entries always do); otherwise applies() is false. Each step does
// what the document's does (see there), on lines linked in a list, with each original section's
// header and last key or bare line found once beforehand: no step moves another name's lines.
class SectionMover
{
public:
    SectionMover(std::string_view text, const std::vector<SectionEntries> &sections)
        : m_sections(sections)
    {
        std::unordered_set<std::string> names;
        for (const SectionEntries &s : sections) {
            if (!names.insert(IniText::upper(trim(s.section))).second)
                return;
            for (const auto &[key, value] : s.entries) {
                const std::string_view name = trim(key);
                const std::string line = std::string(name) + "=" + value;
                const LineInfo info = classify(line);
                if (info.kind != Kind::Key || info.name != name)
                    return;
            }
        }
        m_applies = true;
        int header = -1;
        IniText::forEachLine(text, [&](std::string_view line, std::string_view eol) {
            const int index = add(line, eol, m_last);
            const LineInfo info = classify(line);
            if (info.kind == Kind::Header) {
                header = index;
                m_headers[IniText::upper(info.name)].push_back(index);
            } else if ((info.kind == Kind::Key || info.kind == Kind::Bare) && header >= 0) {
                m_lastContent[header] = index;
            }
        });
    }

    bool applies() const { return m_applies; }

    // The text with every section replaced.
    std::string replaced()
    {
        for (const SectionEntries &s : m_sections) {
            const std::string_view name = trim(s.section);
            const auto found = m_headers.find(IniText::upper(name));
            const std::vector<int> *headers = found == m_headers.end() ? nullptr : &found->second;
            if (headers && headers->size() > 1) {
                replaceAt(headers->front(), name, s.entries);
                continue;
            }
            if (headers)
                removeAt(headers->front());
            append(name, s.entries);
        }
        size_t size = 0;
        for (int i = m_first; i >= 0; i = m_nodes[size_t(i)].next)
            size += m_nodes[size_t(i)].text.size() + m_nodes[size_t(i)].eol.size();
        std::string out;
        out.reserve(size);
        for (int i = m_first; i >= 0; i = m_nodes[size_t(i)].next)
            out.append(m_nodes[size_t(i)].text).append(m_nodes[size_t(i)].eol);
        return out;
    }

private:
    static constexpr std::string_view CrLf = "\r\n";

    struct Node
    {
        std::string_view text, eol;
        int prev = -1, next = -1;
    };

    // Links a new node in after `at` (first when `at` is -1).
    int add(std::string_view text, std::string_view eol, int at)
    {
        const int i = int(m_nodes.size());
        const int next = at >= 0 ? m_nodes[size_t(at)].next : m_first;
        m_nodes.push_back(Node{text, eol, at, next});
        (next >= 0 ? m_nodes[size_t(next)].prev : m_last) = i;
        (at >= 0 ? m_nodes[size_t(at)].next : m_first) = i;
        return i;
    }

    int made(std::string text, int at) { return add(m_made.emplace_back(std::move(text)), CrLf, at); }

    bool blank(int i) const { return trim(m_nodes[size_t(i)].text).empty(); }

    // Unlinks the nodes from `from` to `to`, both included.
    void unlink(int from, int to)
    {
        const int before = m_nodes[size_t(from)].prev;
        const int after = m_nodes[size_t(to)].next;
        (before >= 0 ? m_nodes[size_t(before)].next : m_first) = after;
        (after >= 0 ? m_nodes[size_t(after)].prev : m_last) = before;
    }

    int lastContent(int header) const
    {
        const auto found = m_lastContent.find(header);
        return found == m_lastContent.end() ? header : found->second;
    }

    // Document::sectionLines linked in after `at`; gives the last line's node.
    int addSection(std::string_view name,
                   const std::vector<std::pair<std::string, std::string>> &entries, int at)
    {
        at = made(headerLine(name), at);
        // A few keys are told apart faster by comparing them than by hashing them.
        constexpr size_t FewKeys = 16;
        std::vector<std::pair<std::string_view, int>> few;
        std::unordered_map<std::string, int> many;
        for (const auto &[key, value] : entries) {
            const std::string_view trimmed = trim(key);
            std::string text(trimmed);
            text += '=';
            text += value;
            int *line = nullptr;
            if (entries.size() <= FewKeys) {
                for (auto &[seen, node] : few) {
                    if (equalsIgnoreCase(seen, trimmed))
                        line = &node;
                }
            } else if (const auto found = many.find(IniText::upper(trimmed)); found != many.end()) {
                line = &found->second;
            }
            if (line) {
                m_nodes[size_t(*line)].text = m_made.emplace_back(std::move(text));
                continue;
            }
            at = made(std::move(text), at);
            if (entries.size() <= FewKeys)
                few.emplace_back(trimmed, at);
            else
                many.emplace(IniText::upper(trimmed), at);
        }
        return at;
    }

    // Document::replaceSectionAt.
    void replaceAt(int header, std::string_view name,
                   const std::vector<std::pair<std::string, std::string>> &entries)
    {
        const int last = lastContent(header);
        const std::string_view eol
            = m_nodes[size_t(last)].eol.empty() ? CrLf : m_nodes[size_t(last)].eol;
        const int before = m_nodes[size_t(header)].prev;
        unlink(header, last);
        m_nodes[size_t(addSection(name, entries, before))].eol = eol;
    }

    // Document::deleteSection of the one section.
    void removeAt(int header)
    {
        const int last = lastContent(header);
        const int before = m_nodes[size_t(header)].prev;
        const int after = m_nodes[size_t(last)].next;
        unlink(header, last);
        if (after >= 0 && blank(after) && (before < 0 || blank(before)))
            unlink(after, after);
        else if (after < 0 && before >= 0 && blank(before))
            unlink(before, before);
    }

    // Document::appendSection.
    void append(std::string_view name,
                const std::vector<std::pair<std::string, std::string>> &entries)
    {
        if (m_last >= 0) {
            if (m_nodes[size_t(m_last)].eol.empty())
                m_nodes[size_t(m_last)].eol = CrLf;
            if (!blank(m_last))
                made(std::string(), m_last);
        }
        addSection(name, entries, m_last);
    }

    const std::vector<SectionEntries> &m_sections;
    bool m_applies = false;
    std::vector<Node> m_nodes;
    int m_first = -1, m_last = -1;
    std::deque<std::string> m_made;
    std::unordered_map<std::string, std::vector<int>> m_headers;
    std::unordered_map<int, int> m_lastContent;
};

// The text part of a file for reading; empty when the file is missing or unreadable.
struct ReadView
{
    FileIO::FileBytes bytes;
    std::string_view text;
    explicit ReadView(const std::string &file)
    {
        if (FileIO::readFile(file, bytes) == 0) {
            text = IniText::textPart(bytes.view());
            text.remove_prefix(IniText::byteOrderMarkLength(text));
        }
    }
};

} // namespace

std::string GetString(const std::string &file, const std::string &section, const std::string &key,
                      const std::string &def)
{
    const std::string_view sec = trim(section);
    const std::string_view k = trim(key);
    const ReadView view(file);
    bool found = false;
    std::string result;
    forEachLineOfSection(view.text, sec, [&](const LineInfo &info) {
        if (!found && info.kind == Kind::Key && equalsIgnoreCase(info.name, k)) {
            found = true;
            result = cutValue(info.value);
        }
    });
    return found ? result : cutValue(def);
}

std::vector<std::string> GetSectionNames(const std::string &file)
{
    const ReadView view(file);
    std::vector<std::string> names;
    NameSet seen;
    IniText::forEachLine(view.text, [&](std::string_view line, std::string_view) {
        const LineInfo info = classify(line);
        if (info.kind == Kind::Header && !info.name.empty() && seen.insert(info.name))
            names.emplace_back(info.name);
    });
    return names;
}

std::vector<SectionHeader> FindSections(const std::string &file, const std::string &section)
{
    const std::string_view name = trim(section);
    const ReadView view(file);
    std::vector<SectionHeader> found;
    int number = 0;
    IniText::forEachLine(view.text, [&](std::string_view line, std::string_view) {
        ++number;
        const LineInfo info = classify(line);
        if (info.kind == Kind::Header && equalsIgnoreCase(info.name, name))
            found.push_back({std::string(info.name), number});
    });
    return found;
}

std::vector<std::pair<std::string, std::string>>
GetSectionEntries(const std::string &file, const std::string &section, size_t maxValueLength)
{
    const ReadView view(file);
    std::vector<std::pair<std::string, std::string>> entries;
    NameSet seen;
    forEachLineOfSection(view.text, trim(section), [&](const LineInfo &info) {
        if (info.kind == Kind::Key && !info.name.empty() && seen.insert(info.name))
            entries.emplace_back(std::string(info.name), cutValue(info.value, maxValueLength));
    });
    return entries;
}

std::vector<std::string> GetKeyNames(const std::string &file, const std::string &section)
{
    std::vector<std::string> names;
    for (auto &entry : GetSectionEntries(file, section))
        names.push_back(std::move(entry.first));
    return names;
}

bool WriteString(const std::string &file, const std::string &section, const std::string &key,
                 const std::string &value)
{
    return WriteStrings(file, section, {{key, value}});
}

bool WriteStrings(const std::string &file, const std::string &section,
                  const std::vector<std::pair<std::string, std::string>> &entries)
{
    return change(file, [&](Document &doc) {
        bool changed = false;
        for (const auto &[key, value] : entries)
            changed = doc.setKey(trim(section), trim(key), value) || changed;
        return changed;
    });
}

bool ReplaceSection(const std::string &file, const std::string &section,
                    const std::vector<std::pair<std::string, std::string>> &entries)
{
    const std::string_view name = trim(section);
    return change(file, [&](Document &doc) {
        const size_t header = doc.findSection(name);
        bool changed = false;
        if (header < doc.lines.size()) {
            const size_t last = doc.lastContentLine(header, doc.sectionEnd(header));
            changed = last > header;
            doc.lines.erase(doc.lines.begin() + std::ptrdiff_t(header + 1),
                            doc.lines.begin() + std::ptrdiff_t(last + 1));
        }
        for (const auto &[key, value] : entries)
            changed = doc.setKey(name, trim(key), value) || changed;
        return changed;
    });
}

bool ReplaceSectionAtEnd(const std::string &file, const std::string &section,
                         const std::vector<std::pair<std::string, std::string>> &entries)
{
    return ReplaceSectionsAtEnd(file, {{section, entries}});
}

bool ReplaceSectionsAtEnd(const std::string &file, const std::vector<SectionEntries> &sections)
{
    return change(file, [&](Document &doc) { return replaceSectionsAtEnd(doc, sections); });
}

bool DeleteKey(const std::string &file, const std::string &section, const std::string &key)
{
    return change(file, [&](Document &doc) { return doc.deleteKey(trim(section), trim(key)); });
}

bool DeleteSection(const std::string &file, const std::string &section)
{
    return change(file, [&](Document &doc) { return doc.deleteSection(trim(section)); });
}

bool Flush(const std::string &)
{
    return true;
}

// --- Snapshot -----------------------------------------------------------------------------------

struct Snapshot::Index
{
    struct Header
    {
        std::string_view name; // trimmed, as the file spells it
        int line = 0;          // from 1
        size_t begin = 0;      // the section's lines: from the line after the header
        size_t end = 0;        // to the next header line
        bool first = false;    // the first header of its name
    };
    std::vector<Header> headers;
    // The headers of each name (upper-cased), in file order.
    std::unordered_map<std::string, std::vector<size_t>> byName;

    const std::vector<size_t> *find(std::string_view section) const
    {
        const auto found = byName.find(IniText::upper(section));
        return found == byName.end() ? nullptr : &found->second;
    }
};

Snapshot::Snapshot(std::string file) : m_file(std::move(file)), m_index(std::make_unique<Index>())
{
    m_error = FileIO::readFile(m_file, m_bytes, m_identity);
    if (m_error == 0) {
        m_text = IniText::textPart(m_bytes.view());
        m_text.remove_prefix(IniText::byteOrderMarkLength(m_text));
    }
    std::vector<Index::Header> &headers = m_index->headers;
    int number = 0;
    IniText::forEachLine(m_text, [&](std::string_view line, std::string_view eol) {
        ++number;
        const LineInfo info = classify(line);
        if (info.kind != Kind::Header)
            return;
        const size_t start = size_t(line.data() - m_text.data());
        if (!headers.empty())
            headers.back().end = start;
        std::vector<size_t> &same = m_index->byName[IniText::upper(info.name)];
        same.push_back(headers.size());
        headers.push_back({info.name, number, start + line.size() + eol.size(), m_text.size(),
                           same.size() == 1});
    });
}

Snapshot::~Snapshot() = default;

std::vector<std::string> Snapshot::SectionNames() const
{
    std::vector<std::string> names;
    for (const Index::Header &header : m_index->headers) {
        if (header.first && !header.name.empty())
            names.emplace_back(header.name);
    }
    return names;
}

std::vector<SectionHeader> Snapshot::FindSections(const std::string &section) const
{
    std::vector<SectionHeader> found;
    if (const std::vector<size_t> *same = m_index->find(trim(section))) {
        for (const size_t i : *same)
            found.push_back({std::string(m_index->headers[i].name), m_index->headers[i].line});
    }
    return found;
}

std::vector<std::pair<std::string, std::string>> Snapshot::Entries(const std::string &section,
                                                                   size_t maxValueLength) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    const std::vector<size_t> *same = m_index->find(trim(section));
    if (!same)
        return entries;
    const Index::Header &header = m_index->headers[same->front()];
    // A few keys are told apart faster by comparing them than by hashing them.
    constexpr size_t FewKeys = 16;
    NameSet seen;
    IniText::forEachLine(m_text.substr(header.begin, header.end - header.begin),
                         [&](std::string_view line, std::string_view) {
                             const LineInfo info = classify(line);
                             if (info.kind != Kind::Key || info.name.empty())
                                 return;
                             if (entries.size() < FewKeys) {
                                 for (const auto &entry : entries) {
                                     if (equalsIgnoreCase(entry.first, info.name))
                                         return;
                                 }
                                 if (entries.size() + 1 == FewKeys) {
                                     for (const auto &entry : entries)
                                         seen.insert(entry.first);
                                     seen.insert(info.name);
                                 }
                             } else if (!seen.insert(info.name)) {
                                 return;
                             }
                             entries.emplace_back(std::string(info.name),
                                                  cutValue(info.value, maxValueLength));
                         });
    return entries;
}

std::string Snapshot::GetString(const std::string &section, const std::string &key,
                                const std::string &def) const
{
    const std::string_view k = trim(key);
    if (const std::vector<size_t> *same = m_index->find(trim(section))) {
        const Index::Header &header = m_index->headers[same->front()];
        bool found = false;
        std::string result;
        IniText::forEachLine(m_text.substr(header.begin, header.end - header.begin),
                             [&](std::string_view line, std::string_view) {
                                 if (found)
                                     return;
                                 const LineInfo info = classify(line);
                                 if (info.kind == Kind::Key && equalsIgnoreCase(info.name, k)) {
                                     found = true;
                                     result = cutValue(info.value);
                                 }
                             });
        if (found)
            return result;
    }
    return cutValue(def);
}

bool Snapshot::ReplaceSectionsAtEnd(const std::vector<SectionEntries> &sections) const
{
    const FileIO::FolderLock lock(FileIO::folderOfFile(m_file));
    // A program that does not ask for the file's lock changed it after all: the sections go
    // into the file as it is now, as a change that reads the file itself would put them.
    if (FileIO::identityOf(m_file) != m_identity) {
        return changeLocked(m_file,
                            [&](Document &doc) { return replaceSectionsAtEnd(doc, sections); });
    }
    // Missing when read and missing still: an empty file.
    if (m_error != 0 && m_error != ENOENT)
        return false;
    std::string_view all, head, tail;
    if (m_error == 0) {
        all = m_bytes.view();
        const std::string_view textPart = IniText::textPart(all);
        head = textPart.substr(0, textPart.size() - m_text.size());
        tail = all.substr(textPart.size());
    }
    std::string bytes;
    SectionMover mover(m_text, sections);
    if (mover.applies()) {
        bytes.append(head).append(mover.replaced()).append(tail);
        if (bytes == all)
            return true;
    } else {
        Document doc;
        parse(all, doc);
        if (!replaceSectionsAtEnd(doc, sections))
            return true;
        bytes = doc.bytes();
    }
    return FileIO::writeFileAtomic(m_file, bytes) == 0;
}

} // namespace PrivateProfile
