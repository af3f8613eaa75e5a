// TMemIniFile: an INI file read whole into memory.

#include "TxIniFiles.h"

#include "FileIO.h"
#include "IniText.h"
#include "IniWriteChecks.h"

#include <cerrno>
#include <cstring>

namespace {

using IniText::trim;
using IniWriteChecks::checkEntry;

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
        lines.push_back(std::string("[").append(m_sections.Strings(s)).append("]"));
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
        // An empty view may have no data at all, which memcpy must not be given.
        if (s.empty())
            return *this;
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
