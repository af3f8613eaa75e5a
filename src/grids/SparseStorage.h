#pragma once

// Sparse storage of the string grid: containers whose cost follows the positions that hold
// something, not the positions that exist.
//
// TSparsePointerArray is a two-level array of pointers: a directory of sections of 16 (small)
// or 256 (large) slots, a section made only when one of its slots is set. It remembers its last
// lookup, so reading one position again costs one comparison. TSparseList is a list of pointers
// over it, with insert, delete and move. TStringSparseList is a string list over a TSparseList of
// cell items, one row of the string grid indexed by column: positions without an item read as
// empty text and no object. TxStrings is the string-list interface the grid's row views share
// with ordinary lists (TxStringList).
//
// Indices are 32-bit and must not be negative ("List index out of bounds (%d)"); the largest
// usable index is 65,535 sections times the section size, less one (1,048,559 with small
// sections, 16,776,959 with large ones).

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Raised for a bad index into a list.
class EListError : public std::runtime_error
{
public:
    explicit EListError(int64_t index);
};

// An object reference kept beside a text; the containers never own what it points to.
using TObjectRef = void *;

class TSparsePointerArray
{
public:
    enum TSectionSize : uint16_t { ssSmall = 16, ssLarge = 256 };

    explicit TSparsePointerArray(TSectionSize size = ssSmall);
    ~TSparsePointerArray();
    TSparsePointerArray(const TSparsePointerArray &) = delete;
    TSparsePointerArray &operator=(const TSparsePointerArray &) = delete;
    TSparsePointerArray(TSparsePointerArray &&other) noexcept;
    TSparsePointerArray &operator=(TSparsePointerArray &&other) noexcept;

    // The pointer at `index`, null where nothing was put.
    void *Get(int32_t index) const;
    // Stores `p`, making its section when needed; nothing happens for null over null.
    void Put(int32_t index, void *p);
    // The slot of `index`, its section made when missing.
    void **MakeSlot(int32_t index);
    // Calls f(index, pointer) for every non-null pointer in index order; stops at, and returns,
    // the first non-zero result, else 0.
    template<class F>
    int32_t ForEach(F &&f) const;
    // The largest index holding a non-null pointer, -1 when none.
    int32_t HighBound() const { return m_highBound; }
    void ResetHighBound();
    TSectionSize SectionSize() const { return TSectionSize(m_sectionSize); }
    // The largest index a section size allows.
    static int32_t MaxIndex(TSectionSize size);

private:
    void Release();
    int32_t SectionCapacity() const;

    std::unique_ptr<std::unique_ptr<void *[]>[]> m_directory;
    uint16_t m_dirSize = 0;
    uint16_t m_indexMask = 0;
    uint16_t m_sectionShift = 0;
    uint16_t m_sectionSize = 0;
    int32_t m_highBound = -1;
    mutable int32_t m_cachedIndex = -1;
    mutable void *m_cachedValue = nullptr;
};

class TSparseList
{
public:
    explicit TSparseList(TSparsePointerArray::TSectionSize size = TSparsePointerArray::ssSmall);

    int32_t Count() const { return m_count; }
    void *Get(int32_t index) const;
    // Puts `p`; the count then follows the last non-null position, so clearing the last item
    // shortens the list.
    void Put(int32_t index, void *p);
    // Inserts `p` at `index`, moving the positions from there on up by one; an index past the
    // end lengthens the list to reach it.
    void Insert(int32_t index, void *p);
    // Removes the position; nothing for an index outside the list.
    void Delete(int32_t index);
    void Exchange(int32_t index1, int32_t index2);
    // The item at `from` goes to `to`, as a delete at `from` and an insert at `to`.
    void Move(int32_t from, int32_t to);
    void Clear();
    template<class F>
    int32_t ForEach(F &&f) const
    {
        return m_array.ForEach(std::forward<F>(f));
    }
    TSparsePointerArray::TSectionSize SectionSize() const { return m_array.SectionSize(); }

private:
    static void CheckIndex(int32_t index);

    TSparsePointerArray m_array;
    int32_t m_count = 0;
};

// The string-list interface: texts with an object reference each, counted updates.
class TxStrings
{
public:
    virtual ~TxStrings();

    virtual int32_t Count() const = 0;
    virtual QString Get(int32_t index) const = 0;
    virtual void Put(int32_t index, const QString &text) = 0;
    virtual TObjectRef GetObject(int32_t index) const = 0;
    virtual void PutObject(int32_t index, TObjectRef object) = 0;
    virtual void Insert(int32_t index, const QString &text) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;
    // Appends the text and returns its position.
    virtual int32_t Add(const QString &text);
    virtual void Exchange(int32_t index1, int32_t index2);
    // Takes the text and object at `from`, deletes `from`, inserts the text at `to` and puts the
    // object there.
    virtual void Move(int32_t from, int32_t to);
    // Replaces the contents with the source's texts and objects.
    virtual void Assign(const TxStrings &source);

    // Counted: the outermost pair switches the update state.
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return m_updateCount; }

protected:
    virtual void SetUpdateState(bool updating);

private:
    int32_t m_updateCount = 0;
};

// An ordinary list of texts with their objects, for example to assign a row of a string grid.
class TxStringList : public TxStrings
{
public:
    TxStringList() = default;
    TxStringList(std::initializer_list<QString> texts);

    int32_t Count() const override { return int32_t(m_items.size()); }
    QString Get(int32_t index) const override;
    void Put(int32_t index, const QString &text) override;
    TObjectRef GetObject(int32_t index) const override;
    void PutObject(int32_t index, TObjectRef object) override;
    void Insert(int32_t index, const QString &text) override;
    void Delete(int32_t index) override;
    void Clear() override;

private:
    struct Item
    {
        QString text;
        TObjectRef object = nullptr;
    };
    void CheckIndex(int32_t index, int32_t count) const;
    std::vector<Item> m_items;
};

// A cell: its text and the object reference beside it, in one allocation. The characters
// follow a 12-byte header, one byte each when they all fit one (most texts), else two.
struct TCellItem
{
    static TCellItem *Make(QStringView text, TObjectRef object);
    static void Free(TCellItem *item);

    QString Text() const;
    bool TextIsEmpty() const;
    TObjectRef Object() const;
    void SetObject(TObjectRef object);
};

// One row of the string grid: a string list over a sparse list of cell items.
class TStringSparseList : public TxStrings
{
public:
    explicit TStringSparseList(TSparsePointerArray::TSectionSize size
                               = TSparsePointerArray::ssSmall);
    ~TStringSparseList() override;
    TStringSparseList(const TStringSparseList &) = delete;
    TStringSparseList &operator=(const TStringSparseList &) = delete;

    int32_t Count() const override { return m_list.Count(); }
    QString Get(int32_t index) const override;
    // A new item replaces the old one, keeping its object; empty text without an object leaves
    // the position empty.
    void Put(int32_t index, const QString &text) override;
    TObjectRef GetObject(int32_t index) const override;
    void PutObject(int32_t index, TObjectRef object) override;
    void Insert(int32_t index, const QString &text) override;
    void Delete(int32_t index) override;
    void Exchange(int32_t index1, int32_t index2) override;
    void Move(int32_t from, int32_t to) override;
    void Clear() override;
    // Whether a position holds an item, even one with empty text.
    bool HasItem(int32_t index) const { return m_list.Get(index) != nullptr; }

    // Fired after every change, outside updates; and once when an update ends.
    std::function<void(TStringSparseList *)> OnChange;

protected:
    void SetUpdateState(bool updating) override;

private:
    void Changed();
    TCellItem *ItemAt(int32_t index) const { return static_cast<TCellItem *>(m_list.Get(index)); }

    TSparseList m_list;
};

// ---- template implementation ----------------------------------------------------------------

template<class F>
int32_t TSparsePointerArray::ForEach(F &&f) const
{
    for (int32_t s = 0; s < m_dirSize; ++s) {
        void **section = m_directory[s].get();
        if (!section)
            continue;
        for (int32_t k = 0; k < m_sectionSize; ++k) {
            if (void *p = section[k]) {
                if (const int32_t r = f(int32_t((s << m_sectionShift) + k), p))
                    return r;
            }
        }
    }
    return 0;
}
