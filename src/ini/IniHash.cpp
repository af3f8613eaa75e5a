// TStringHash: the hash table behind the hashed string lists.

#include "TxIniFiles.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    // Writes the BucketCount + 1 run starts at the start of a block of `count` items.
    static void writeRuns(char *base, const uint32_t *runs, size_t count)
    {
        for (size_t b = 0; b <= BucketCount && !small(count); ++b) {
            if (narrow(count)) {
                const auto v = uint16_t(runs[b]);
                std::memcpy(base + b * 2, &v, 2);
            } else {
                std::memcpy(base + b * 4, &runs[b], 4);
            }
        }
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
    Packed::writeRuns(base, runs, count);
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
    Packed::writeRuns(base, runs, count);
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
