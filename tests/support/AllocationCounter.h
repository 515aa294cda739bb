#pragma once

// Counts heap allocations and mutex locks made by the calling thread while a counter is alive,
// to prove that an audio callback neither allocates nor locks.
//
// Global operator new/delete, malloc and pthread_mutex_lock are replaced for the whole test
// program; they only count on a thread that has a live counter. Sanitizer builds bring their own
// allocator and lock interceptors, so there (and on Windows) the hooks are compiled out and
// isAvailable() is false.

namespace wavelith::test
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations (operator new of any form, malloc, calloc, realloc, aligned_alloc) so far. */
    long getAllocations() const noexcept;

    /** pthread_mutex_lock and pthread_mutex_trylock calls so far (std::mutex, juce::CriticalSection). */
    long getLocks() const noexcept;

    /** False in builds where the hooks cannot be installed (sanitizers). */
    static bool isAvailable() noexcept;

private:
    long allocationsAtStart;
    long locksAtStart;
};
} // namespace wavelith::test
