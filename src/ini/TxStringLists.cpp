// The string lists: TStringList, and THashedStringList, which finds strings and names through
// hash tables.

#include "TxIniFiles.h"

#include "IniText.h"

#include <algorithm>
#include <cstring>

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
