/*
 * Keeps the entries in a map of rows, each a map of columns. A row's map is dropped as soon as it
 * has no entries, so Count and every walk see only real entries. Moves re-key the map nodes
 * through extract and insert, so the stored values are not copied.
 */
#include "KeptValues.h"

#include <vector>

const TWrittenValue *TKeptValues::Get(int32_t col, int32_t row) const
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return nullptr;
    const auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
}

void TKeptValues::Put(int32_t col, int32_t row, TWrittenValue value)
{
    m_rows[row][col] = std::move(value);
}

void TKeptValues::Forget(int32_t col, int32_t row)
{
    const auto r = m_rows.find(row);
    if (r == m_rows.end())
        return;
    r->second.erase(col);
    if (r->second.empty())
        m_rows.erase(r);
}

void TKeptValues::ForgetColumn(int32_t col)
{
    for (auto r = m_rows.begin(); r != m_rows.end();) {
        r->second.erase(col);
        r = r->second.empty() ? m_rows.erase(r) : std::next(r);
    }
}

std::size_t TKeptValues::Count() const
{
    std::size_t n = 0;
    for (const auto &[row, cells] : m_rows)
        n += cells.size();
    return n;
}

// Example with keys 1, 2, 3, from 1 and to 3: 1 is taken out, then 2 and 3 become 1 and 2 in
// ascending order, each into a key just vacated, and the taken entry lands on the now free key 3.
// Moving downward re-keys in descending order for the same reason. With no entry at from, only the
// others shift.
template<class Map>
void TKeptValues::Move(Map &map, int32_t from, int32_t to)
{
    if (from == to)
        return;
    auto moved = map.extract(from);
    // The keys between shift by one towards `from`; taken in the order that never collides.
    std::vector<int32_t> keys;
    if (from < to) {
        for (auto it = map.upper_bound(from); it != map.end() && it->first <= to; ++it)
            keys.push_back(it->first);
    } else {
        for (auto it = map.lower_bound(to); it != map.end() && it->first < from; ++it)
            keys.insert(keys.begin(), it->first);
    }
    const int32_t step = from < to ? -1 : 1;
    for (const int32_t key : keys) {
        auto node = map.extract(key);
        node.key() = key + step;
        map.insert(std::move(node));
    }
    if (!moved.empty()) {
        moved.key() = to;
        map.insert(std::move(moved));
    }
}

void TKeptValues::MoveRow(int32_t from, int32_t to)
{
    Move(m_rows, from, to);
}

void TKeptValues::MoveColumn(int32_t from, int32_t to)
{
    for (auto &[row, cells] : m_rows)
        Move(cells, from, to);
}
