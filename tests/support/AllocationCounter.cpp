/*
 * Replacement allocator and mutex functions add to per-thread tallies, and a counter object
 * reports how far those tallies have moved since it was built. The hooks check armedCounters
 * first, so a thread without a live counter leaves its tallies alone. Each hook then forwards to
 * glibc's own __libc_ functions or to the next pthread symbol. Frees are forwarded but not
 * counted.
 */
#include "support/AllocationCounter.h"

#include <cstddef>
#include <cerrno>
#include <cstdlib>
#include <new>

// The hooks replace glibc's allocator and pthread functions; Windows has neither (its tests run
// the real-time checks on Linux only).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
 #define WAVELITH_ALLOCATION_HOOKS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define WAVELITH_ALLOCATION_HOOKS 0
 #endif
#endif

#ifndef WAVELITH_ALLOCATION_HOOKS
 #define WAVELITH_ALLOCATION_HOOKS 1
#endif

namespace
{
// Plain thread-locals: no dynamic initialisation, so reading them inside malloc is safe.
thread_local int armedCounters = 0;
// The tallies are never reset, which lets counters nest: if an outer counter starts at 0 and an
// inner one at 3, then after two more allocations they report 5 and 2.
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

inline void noteAllocation() noexcept
{
    if (armedCounters > 0)
        ++allocationCount;
}
} // namespace

namespace wavelith::test
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : allocationsAtStart (allocationCount), locksAtStart (lockCount)
{
    // A depth rather than a flag, so that the end of an inner counter leaves the outer one
    // counting.
    ++armedCounters;
}

// Must run on the constructing thread, because the decrement reaches the calling thread's own
// armedCounters.
ScopedAllocationCounter::~ScopedAllocationCounter() { --armedCounters; }

long ScopedAllocationCounter::getAllocations() const noexcept { return allocationCount - allocationsAtStart; }
long ScopedAllocationCounter::getLocks() const noexcept { return lockCount - locksAtStart; }
bool ScopedAllocationCounter::isAvailable() noexcept { return WAVELITH_ALLOCATION_HOOKS != 0; }
} // namespace wavelith::test

#if WAVELITH_ALLOCATION_HOOKS

#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
// The hooks call these names because a call to malloc from inside malloc would recurse into the
// hook itself.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    // Counts one allocation for each call, even if the block shrinks or stays in place.
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // Failure is the return value, and *result is then null.
    return *result != nullptr ? 0 : ENOMEM;
}

void free (void* pointer)
{
    __libc_free (pointer);
}
}

namespace
{
using LockFunction = int (*) (pthread_mutex_t*);

LockFunction findNext (const char* name)
{
    // RTLD_NEXT continues the search after this object, so it skips the replacement defined here;
    // an ordinary lookup could return the hook and make it call itself.
    return reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
}

// Resolved before main, so that the first lock never calls into the dynamic loader.
const LockFunction realLock = findNext ("pthread_mutex_lock");
const LockFunction realTryLock = findNext ("pthread_mutex_trylock");
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (armedCounters > 0)
        ++lockCount;

    // A lock taken before this file's dynamic initialisation finds realLock still zero and looks
    // the function up on the spot.
    return (realLock != nullptr ? realLock : findNext ("pthread_mutex_lock")) (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    // Attempts are counted, whether or not the mutex is obtained.
    if (armedCounters > 0)
        ++lockCount;

    return (realTryLock != nullptr ? realTryLock : findNext ("pthread_mutex_trylock")) (mutex);
}

void* operator new (std::size_t size)
{
    noteAllocation();

    // Goes straight to __libc_malloc, so one new counts once. A size of 0 becomes 1 because malloc
    // may answer 0 with null, which would be thrown here as a failure.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // The scalar form does the counting; a second noteAllocation here would count each array
    // twice.
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    if (auto* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

// __libc_free takes blocks from both __libc_malloc and __libc_memalign, so size and alignment can
// be ignored.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }

#endif
