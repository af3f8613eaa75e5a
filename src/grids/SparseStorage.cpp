/*
 * Sparse storage for grid cells. TSparsePointerArray maps indices to pointers through a directory
 * of fixed-size sections allocated on first write. TSparseList adds a count and list operations on
 * top of it. TStringSparseList owns one TCellItem, a packed block holding an object and a text,
 * per non-empty position. TxStrings expresses the generic list operations through Get, Put, Insert
 * and Delete, and TxStringList implements those over a vector. Its update nesting holds back
 * TStringSparseList's change callback until the outermost EndUpdate.
 */
#include "SparseStorage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <utility>

EListError::EListError(int64_t index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")")
{}

// ---- TSparsePointerArray --------------------------------------------------------------------

namespace {

// The directory holds at most this many sections.
constexpr int32_t MaxSections = 65535;

} // namespace

// An index splits into a section number, index >> m_sectionShift, and a slot within that section,
// index & m_indexMask.
TSparsePointerArray::TSparsePointerArray(TSectionSize size)
    : m_indexMask(uint16_t(size - 1)), m_sectionShift(size == ssLarge ? 8 : 4), m_sectionSize(size)
{}

TSparsePointerArray::~TSparsePointerArray() = default;

TSparsePointerArray::TSparsePointerArray(TSparsePointerArray &&other) noexcept
{
    *this = std::move(other);
}

// The source is left empty, with high bound -1 and no cached index, but keeps its section size.
TSparsePointerArray &TSparsePointerArray::operator=(TSparsePointerArray &&other) noexcept
{
    m_directory = std::move(other.m_directory);
    m_dirSize = std::exchange(other.m_dirSize, 0);
    m_indexMask = other.m_indexMask;
    m_sectionShift = other.m_sectionShift;
    m_sectionSize = other.m_sectionSize;
    m_highBound = std::exchange(other.m_highBound, -1);
    m_cachedIndex = std::exchange(other.m_cachedIndex, -1);
    m_cachedValue = std::exchange(other.m_cachedValue, nullptr);
    return *this;
}

int32_t TSparsePointerArray::MaxIndex(TSectionSize size)
{
    return MaxSections * int32_t(size) - 1;
}

int32_t TSparsePointerArray::SectionCapacity() const
{
    // The directory grows in powers of two, so its size tells its capacity.
    return m_dirSize == 0 ? 0 : int32_t(std::bit_ceil(uint32_t(m_dirSize)));
}

void *TSparsePointerArray::Get(int32_t index) const
{
    // The last index read or written is cached with its value, null results included, so repeated
    // reads of one cell skip the directory.
    if (index == m_cachedIndex)
        return m_cachedValue;
    void *value = nullptr;
    const int32_t s = index >> m_sectionShift;
    // The index >= 0 test is needed because a negative index shifts to a negative section number,
    // which would pass s < m_dirSize.
    if (index >= 0 && s < m_dirSize) {
        if (void **section = m_directory[s].get())
            value = section[index & m_indexMask];
    }
    m_cachedIndex = index;
    m_cachedValue = value;
    return value;
}

void **TSparsePointerArray::MakeSlot(int32_t index)
{
    const int32_t s = index >> m_sectionShift;
    if (index < 0 || s >= MaxSections)
        throw EListError(index);
    // The directory grows to the next power of two at or above the needed section count, capped at
    // MaxSections + 1 entries, which keeps SectionCapacity exact. For example, index 100 with a
    // shift of 4 is section 6, needs 7 entries and allocates 8.
    if (s >= m_dirSize) {
        const int32_t needed = s + 1;
        if (needed > SectionCapacity()) {
            const int32_t capacity
                = std::min<int32_t>(int32_t(std::bit_ceil(uint32_t(needed))), MaxSections + 1);
            auto grown = std::make_unique<std::unique_ptr<void *[]>[]>(size_t(capacity));
            std::move(m_directory.get(), m_directory.get() + m_dirSize, grown.get());
            m_directory = std::move(grown);
        }
        m_dirSize = uint16_t(needed);
    }
    std::unique_ptr<void *[]> &section = m_directory[s];
    if (!section)
        section = std::make_unique<void *[]>(m_sectionSize); // all null
    if (index > m_highBound)
        m_highBound = index;
    m_cachedIndex = -1;
    return &section[index & m_indexMask];
}

void TSparsePointerArray::Put(int32_t index, void *p)
{
    // Storing null where nothing is stored returns before MakeSlot, so clearing an empty cell
    // allocates no section and does not throw, even for an index beyond MaxIndex.
    if (!p && !Get(index))
        return;
    *MakeSlot(index) = p;
    if (!p && index == m_highBound)
        ResetHighBound();
    m_cachedIndex = index;
    m_cachedValue = p;
}

void TSparsePointerArray::ResetHighBound()
{
    // Down from the old bound: the same largest index a full scan would find.
    for (int32_t i = m_highBound; i >= 0; --i) {
        const int32_t s = i >> m_sectionShift;
        void **section = s < m_dirSize ? m_directory[s].get() : nullptr;
        if (!section) {
            // Jumping to the section start and letting --i run makes the next index the last slot
            // of the previous section. With a shift of 4, i = 37 in a missing section 2 goes on at
            // 31.
            i = s << m_sectionShift; // skip the missing section
            continue;
        }
        if (section[i & m_indexMask]) {
            m_highBound = i;
            return;
        }
    }
    m_highBound = -1;
}

// ---- TSparseList ----------------------------------------------------------------------------

TSparseList::TSparseList(TSparsePointerArray::TSectionSize size) : m_array(size)
{}

void TSparseList::CheckIndex(int32_t index)
{
    if (index < 0)
        throw EListError(index);
}

void *TSparseList::Get(int32_t index) const
{
    CheckIndex(index);
    return m_array.Get(index);
}

void TSparseList::Put(int32_t index, void *p)
{
    CheckIndex(index);
    m_array.Put(index, p);
    // The count is one past the highest non-null entry, so clearing the last entry shortens the
    // list. With items at 0 and 9, Put(9, nullptr) leaves a count of 1.
    m_count = m_array.HighBound() + 1;
}

void TSparseList::Insert(int32_t index, void *p)
{
    CheckIndex(index);
    for (int32_t k = m_count - 1; k >= index; --k)
        m_array.Put(k + 1, m_array.Get(k));
    m_array.Put(index, p);
    // Inserting past the end leaves a gap of nulls: a count of 3 and Insert(7, p) give a count of
    // 8.
    if (index > m_count)
        m_count = index;
    ++m_count;
}

void TSparseList::Delete(int32_t index)
{
    if (index < 0 || index >= m_count)
        return;
    for (int32_t k = index + 1; k < m_count; ++k)
        m_array.Put(k - 1, m_array.Get(k));
    m_array.Put(m_count - 1, nullptr);
    --m_count;
}

void TSparseList::Exchange(int32_t index1, int32_t index2)
{
    void *first = Get(index1);
    Put(index1, Get(index2));
    Put(index2, first);
}

void TSparseList::Move(int32_t from, int32_t to)
{
    if (from == to)
        return;
    CheckIndex(from);
    CheckIndex(to);
    void *item = m_array.Get(from);
    // For example, moving from 1 to 4 in a list of 6: slots 1 to 3 take the entries of 2 to 4, and
    // slot 4 takes the moved entry. The count is unchanged.
    if (from < m_count && to < m_count) {
        // Within the list a delete and an insert only rotate the positions between the two.
        if (from < to) {
            for (int32_t k = from; k < to; ++k)
                m_array.Put(k, m_array.Get(k + 1));
        } else {
            for (int32_t k = from; k > to; --k)
                m_array.Put(k, m_array.Get(k - 1));
        }
        m_array.Put(to, item);
        return;
    }
    // When either end lies at or past the count, Delete (a no-op for an index past the count) and
    // Insert do the move, and the count can change.
    Delete(from);
    Insert(to, item);
}

void TSparseList::Clear()
{
    m_array = TSparsePointerArray(m_array.SectionSize());
    m_count = 0;
}

// ---- TxStrings ------------------------------------------------------------------------------

TxStrings::~TxStrings() = default;

int32_t TxStrings::Add(const QString &text)
{
    const int32_t index = Count();
    Insert(index, text);
    return index;
}

void TxStrings::Exchange(int32_t index1, int32_t index2)
{
    const QString text = Get(index1);
    const TObjectRef object = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text);
    PutObject(index2, object);
}

void TxStrings::Move(int32_t from, int32_t to)
{
    if (from == to)
        return;
    // Insert gives the new position no object, so the object is put back afterwards. The update
    // bracket lets a list that notifies on change do so once.
    BeginUpdate();
    const QString text = Get(from);
    const TObjectRef object = GetObject(from);
    Delete(from);
    Insert(to, text);
    PutObject(to, object);
    EndUpdate();
}

void TxStrings::Assign(const TxStrings &source)
{
    // Self-assignment returns early because Clear would empty the source before it is read.
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    for (int32_t i = 0; i < source.Count(); ++i) {
        const int32_t at = Add(source.Get(i));
        PutObject(at, source.GetObject(i));
    }
    EndUpdate();
}

void TxStrings::BeginUpdate()
{
    // Only the outermost BeginUpdate and EndUpdate call SetUpdateState; an EndUpdate without a
    // matching BeginUpdate is ignored.
    if (m_updateCount++ == 0)
        SetUpdateState(true);
}

void TxStrings::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0)
        SetUpdateState(false);
}

void TxStrings::SetUpdateState(bool)
{}

// ---- TxStringList ---------------------------------------------------------------------------

TxStringList::TxStringList(std::initializer_list<QString> texts)
{
    for (const QString &t : texts)
        m_items.push_back({t, nullptr});
}

void TxStringList::CheckIndex(int32_t index, int32_t count) const
{
    if (index < 0 || index >= count)
        throw EListError(index);
}

QString TxStringList::Get(int32_t index) const
{
    CheckIndex(index, Count());
    return m_items[size_t(index)].text;
}

void TxStringList::Put(int32_t index, const QString &text)
{
    CheckIndex(index, Count());
    m_items[size_t(index)].text = text;
}

TObjectRef TxStringList::GetObject(int32_t index) const
{
    CheckIndex(index, Count());
    return m_items[size_t(index)].object;
}

void TxStringList::PutObject(int32_t index, TObjectRef object)
{
    CheckIndex(index, Count());
    m_items[size_t(index)].object = object;
}

void TxStringList::Insert(int32_t index, const QString &text)
{
    CheckIndex(index, Count() + 1);
    m_items.insert(m_items.begin() + index, Item{text, nullptr});
}

void TxStringList::Delete(int32_t index)
{
    CheckIndex(index, Count());
    m_items.erase(m_items.begin() + index);
}

void TxStringList::Clear()
{
    m_items.clear();
}

// ---- TCellItem ------------------------------------------------------------------------------

namespace {

// Header: the object reference (8 bytes), then the character count with the wide flag.
constexpr size_t ObjectAt = 0;
// The item is a raw byte block rather than an object with these members, so its header fields are
// read and written with memcpy at these byte offsets.
constexpr size_t SizeAt = sizeof(TObjectRef);
constexpr size_t CharsAt = SizeAt + sizeof(uint32_t);
// The top bit of the size word marks UTF-16 text; the other 31 bits hold the character count.
constexpr uint32_t WideFlag = 0x80000000u;

unsigned char *bytesOf(TCellItem *item)
{
    return reinterpret_cast<unsigned char *>(item);
}

const unsigned char *bytesOf(const TCellItem *item)
{
    return reinterpret_cast<const unsigned char *>(item);
}

uint32_t sizeWord(const TCellItem *item)
{
    uint32_t size = 0;
    std::memcpy(&size, bytesOf(item) + SizeAt, sizeof size);
    return size;
}

} // namespace

TCellItem *TCellItem::Make(QStringView text, TObjectRef object)
{
    const auto length = uint32_t(text.size());
    // Text whose characters are all at or below 0xFF is stored as one Latin-1 byte per character,
    // otherwise as UTF-16 code units. "abc" takes 3 character bytes with size word 3; a
    // 2-character text holding one character above 0xFF takes 4 bytes and has the wide flag set.
    const bool wide
        = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    const size_t charBytes = wide ? length * sizeof(char16_t) : length;
    // The block is exactly header plus characters, and Free releases it with the matching
    // ::operator delete.
    auto *bytes = static_cast<unsigned char *>(::operator new(CharsAt + charBytes));
    std::memcpy(bytes + ObjectAt, &object, sizeof object);
    const uint32_t size = length | (wide ? WideFlag : 0);
    std::memcpy(bytes + SizeAt, &size, sizeof size);
    if (wide) {
        std::memcpy(bytes + CharsAt, text.utf16(), charBytes);
    } else {
        for (uint32_t i = 0; i < length; ++i)
            bytes[CharsAt + i] = static_cast<unsigned char>(text[i].unicode());
    }
    return reinterpret_cast<TCellItem *>(bytes);
}

// ::operator delete does nothing for null, which lets the callers free an item pointer that may be
// null.
void TCellItem::Free(TCellItem *item)
{
    ::operator delete(item);
}

QString TCellItem::Text() const
{
    const uint32_t size = sizeWord(this);
    const auto length = qsizetype(size & ~WideFlag);
    const unsigned char *chars = bytesOf(this) + CharsAt;
    if (size & WideFlag) {
        QString text(length, Qt::Uninitialized);
        std::memcpy(text.data(), chars, size_t(length) * sizeof(char16_t));
        return text;
    }
    return QString::fromLatin1(reinterpret_cast<const char *>(chars), length);
}

bool TCellItem::TextIsEmpty() const
{
    return (sizeWord(this) & ~WideFlag) == 0;
}

TObjectRef TCellItem::Object() const
{
    TObjectRef object = nullptr;
    std::memcpy(&object, bytesOf(this) + ObjectAt, sizeof object);
    return object;
}

void TCellItem::SetObject(TObjectRef object)
{
    std::memcpy(bytesOf(this) + ObjectAt, &object, sizeof object);
}

// ---- TStringSparseList ----------------------------------------------------------------------

TStringSparseList::TStringSparseList(TSparsePointerArray::TSectionSize size) : m_list(size)
{}

TStringSparseList::~TStringSparseList()
{
    // Every stored pointer is an item this list made, so the destructor frees each one.
    m_list.ForEach([](int32_t, void *p) {
        TCellItem::Free(static_cast<TCellItem *>(p));
        return 0;
    });
}

QString TStringSparseList::Get(int32_t index) const
{
    const TCellItem *item = ItemAt(index);
    return item ? item->Text() : QString();
}

TObjectRef TStringSparseList::GetObject(int32_t index) const
{
    const TCellItem *item = ItemAt(index);
    return item ? item->Object() : nullptr;
}

void TStringSparseList::Put(int32_t index, const QString &text)
{
    TCellItem *old = ItemAt(index);
    const TObjectRef object = old ? old->Object() : nullptr;
    // The old item's object carries over. An empty text with no object stores null instead of an
    // item, so the cell takes no memory.
    TCellItem *item = (!text.isEmpty() || object) ? TCellItem::Make(text, object) : nullptr;
    // The new item is stored before the old one is freed: if the store throws, the new item is
    // freed and the old one stays in place.
    try {
        m_list.Put(index, item);
    } catch (...) {
        TCellItem::Free(item);
        throw;
    }
    TCellItem::Free(old);
    Changed();
}

void TStringSparseList::PutObject(int32_t index, TObjectRef object)
{
    // An existing item takes the object in place. With no item, a non-null object gets an item
    // with empty text, and a null object stores nothing.
    if (TCellItem *item = ItemAt(index)) {
        item->SetObject(object);
    } else if (object) {
        TCellItem *made = TCellItem::Make(QStringView(), object);
        try {
            m_list.Put(index, made);
        } catch (...) {
            TCellItem::Free(made);
            throw;
        }
    }
    Changed();
}

void TStringSparseList::Insert(int32_t index, const QString &text)
{
    TCellItem *item = TCellItem::Make(text, nullptr);
    try {
        m_list.Insert(index, item);
    } catch (...) {
        TCellItem::Free(item);
        throw;
    }
    Changed();
}

void TStringSparseList::Delete(int32_t index)
{
    if (index < 0 || index >= m_list.Count())
        return;
    // The delete overwrites the freed item's position at once.
    TCellItem::Free(ItemAt(index));
    m_list.Delete(index);
    Changed();
}

void TStringSparseList::Exchange(int32_t index1, int32_t index2)
{
    m_list.Exchange(index1, index2);
    Changed();
}

void TStringSparseList::Move(int32_t from, int32_t to)
{
    // The item itself moves, text and object together.
    m_list.Move(from, to);
    Changed();
}

void TStringSparseList::Clear()
{
    m_list.ForEach([](int32_t, void *p) {
        TCellItem::Free(static_cast<TCellItem *>(p));
        return 0;
    });
    m_list.Clear();
    Changed();
}

void TStringSparseList::SetUpdateState(bool updating)
{
    if (!updating)
        Changed();
}

void TStringSparseList::Changed()
{
    // No callback fires while an update is open; SetUpdateState(false) sends one at the end of the
    // outermost update instead.
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}
