// Replaces the global allocation functions and the C library's allocator for this program, and
// interposes pthread_mutex_lock, so that a thread can count what it allocates and locks.
#include "RealtimeCounters.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
// Plain thread-locals that need no constructor: touching them never allocates.
thread_local bool counting = false;
thread_local int allocationCount = 0;
thread_local int lockCount = 0;

using LockFunction = int (*) (pthread_mutex_t*);
LockFunction realLock = nullptr;

LockFunction lockFunction()
{
    if (realLock == nullptr)
        realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return realLock;
}

void noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace soak
{
CountingScope::CountingScope() noexcept
{
    allocationCount = 0;
    lockCount = 0;
    counting = true;
}

CountingScope::~CountingScope() { counting = false; }

RealtimeCounts CountingScope::counts() const noexcept { return { allocationCount, lockCount }; }

void primeRealtimeCounters() { lockFunction(); }
} // namespace soak

// operator new takes the C library's allocator directly, so each allocation counts once. The
// library's nothrow (and, where not defined here, sized) forms forward to these.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
#if __cpp_sized_deallocation
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
#endif

// JUCE's buffers take their memory from malloc, not operator new: those count too.
extern "C" void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

extern "C" void free (void* pointer) noexcept { __libc_free (pointer); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (counting)
        ++lockCount;
    return lockFunction() (mutex);
}
