#pragma once

// Memory for blocks that may grow large (a loaded file's sections, their hashes, the scratch of a
// load). Large blocks are mapped in large pages where the system allows: a first touch of each
// small page costs a page fault, and those make up much of the time a large file takes to load.

#include <cstddef>
#include <new>

namespace LargeMemory {

// `size` bytes of uninitialised memory aligned for any type; releaseLarge gives them back (null is
// ignored). Allocation failure raises std::bad_alloc.
void *acquireLarge(size_t size);
void releaseLarge(void *p) noexcept;

// A standard allocator on acquireLarge, for containers that may grow large.
template<class T>
struct LargeAllocator
{
    using value_type = T;
    LargeAllocator() = default;
    template<class U>
    LargeAllocator(const LargeAllocator<U> &)
    {}
    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T *>(acquireLarge(n * sizeof(T)));
    }
    void deallocate(T *p, size_t) noexcept { releaseLarge(p); }
    template<class U>
    bool operator==(const LargeAllocator<U> &) const
    {
        return true;
    }
};

// A deleter for memory from acquireLarge.
struct LargeDeleter
{
    void operator()(void *p) const noexcept { releaseLarge(p); }
};

} // namespace LargeMemory
