#include "LargeMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace LargeMemory {

namespace {

constexpr size_t LargeBlock = size_t(1) << 20;
constexpr size_t LargePage = size_t(2) << 20;
// Before the memory handed out: how much was mapped (0 when it came from the heap). Its size
// keeps the memory aligned for any type.
constexpr size_t LargeHeader = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

} // namespace

void *acquireLarge(size_t size)
{
    if (size > SIZE_MAX - LargeHeader)
        throw std::bad_alloc();
    size_t total = size + LargeHeader;
    // A block a little short of whole large pages gets them whole: one page fault instead of
    // hundreds, for at most an eighth more memory.
    const size_t pages = (total + LargePage - 1) / LargePage * LargePage;
    if (total >= LargeBlock && pages - total <= total / 8)
        total = pages;
    char *base = nullptr;
    size_t mapped = 0;
    if (total >= LargeBlock) {
        // Large pages cover only the whole, aligned ones inside a mapping: start it on such a
        // boundary. The end stays where it is, so the memory in use does not grow.
        const size_t slack = LargePage;
        void *p = ::mmap(nullptr, total + slack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            auto *raw = static_cast<char *>(p);
            const auto address = reinterpret_cast<uintptr_t>(raw);
            char *aligned = raw + ((LargePage - address % LargePage) % LargePage);
            if (aligned > raw)
                ::munmap(raw, size_t(aligned - raw));
            if (aligned + total < raw + total + slack)
                ::munmap(aligned + total, size_t(raw + total + slack - (aligned + total)));
            // Only advice: without large pages the mapping works the same.
            ::madvise(aligned, total, MADV_HUGEPAGE);
            base = aligned;
            mapped = total;
        }
    }
    if (!base) {
        base = static_cast<char *>(std::malloc(total));
        if (!base)
            throw std::bad_alloc();
    }
    std::memcpy(base, &mapped, sizeof mapped);
    return base + LargeHeader;
}

void releaseLarge(void *p) noexcept
{
    if (!p)
        return;
    char *base = static_cast<char *>(p) - LargeHeader;
    size_t mapped;
    std::memcpy(&mapped, base, sizeof mapped);
    if (mapped)
        ::munmap(base, mapped);
    else
        std::free(base);
}

} // namespace LargeMemory
