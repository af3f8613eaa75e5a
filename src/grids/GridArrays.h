#pragma once

// Per-index arrays of a grid (column widths, row heights, column format strings). An array
// exists only once an individual value has been set; until then every index has the default,
// so a grid of a million rows costs nothing per row.

#include "GridLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace GridArrays {

// Arrays of this many entries or more are refused.
constexpr int64_t MaxEntries = 0x7FFFFFE;

inline void checkEntryCount(int64_t count)
{
    if (count >= MaxEntries)
        throw EInvalidGridOperation("Grid too large for operation");
    if (count < 0)
        throw EInvalidGridOperation("Too many rows or columns deleted");
}

} // namespace GridArrays

template<typename T>
class GridIndexArray
{
public:
    bool exists() const { return m_exists; }
    int32_t count() const { return int32_t(m_items.size()); }
    const T *data() const { return m_exists ? m_items.data() : nullptr; }

    // The entry for `index`, or `fallback` when there is no array or no such entry.
    const T &value(int32_t index, const T &fallback) const
    {
        if (!m_exists || index < 0 || index >= count())
            return fallback;
        return m_items[size_t(index)];
    }

    // Creates the array with `count` entries of `fill` when it does not exist yet.
    void ensure(int32_t count, const T &fill)
    {
        if (m_exists)
            return;
        GridArrays::checkEntryCount(count);
        m_items.assign(size_t(count), fill);
        m_exists = count > 0;
    }

    // Stores `v` at an existing index; false when it equals the stored value.
    bool set(int32_t index, const T &v)
    {
        if (!m_exists || index < 0 || index >= count())
            throw EInvalidGridOperation("Grid index out of range");
        T &slot = m_items[size_t(index)];
        if (slot == v)
            return false;
        slot = v;
        return true;
    }

    // Follows a change of the column or row count; an absent array stays absent.
    void resize(int64_t newCount, const T &fill)
    {
        if (!m_exists)
            return;
        GridArrays::checkEntryCount(newCount);
        if (newCount == 0) {
            discard();
            return;
        }
        m_items.resize(size_t(newCount), fill);
    }

    void discard()
    {
        std::vector<T>().swap(m_items);
        m_exists = false;
    }

    // Moves entry `from` to `to`, shifting the entries between by one.
    void move(int32_t from, int32_t to)
    {
        if (!m_exists || from == to || from < 0 || to < 0 || from >= count() || to >= count())
            return;
        auto first = m_items.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
    }

private:
    std::vector<T> m_items;
    bool m_exists = false;
};
