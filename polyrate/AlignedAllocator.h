#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace polyrate
{
/** Every sample array of the library starts on a 64-byte boundary: a cache line, and aligned
    loads and stores for any vector width up to AVX-512.
*/
constexpr std::size_t sampleAlignment = 64;

//==============================================================================
/**
    A standard allocator whose storage is aligned to `sampleAlignment` bytes.

    Allocation failure throws std::bad_alloc, like the default allocator.
*/
template <typename T>
struct AlignedAllocator
{
    using value_type = T;

    AlignedAllocator() noexcept = default;

    template <typename U>
    AlignedAllocator (const AlignedAllocator<U>&) noexcept {}

    T* allocate (std::size_t count)
    {
        return static_cast<T*> (::operator new (count * sizeof (T), std::align_val_t (sampleAlignment)));
    }

    void deallocate (T* pointer, std::size_t) noexcept
    {
        ::operator delete (pointer, std::align_val_t (sampleAlignment));
    }

    template <typename U>
    bool operator== (const AlignedAllocator<U>&) const noexcept { return true; }

    template <typename U>
    bool operator!= (const AlignedAllocator<U>&) const noexcept { return false; }
};

/** A growable array of samples on 64-byte-aligned storage. */
template <typename T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;
} // namespace polyrate
