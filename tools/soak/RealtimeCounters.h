#pragma once

namespace soak
{
/** Heap allocations and mutex locks seen on one thread. */
struct RealtimeCounts
{
    int allocations = 0;
    int locks = 0;
};

/** Counts the allocations (operator new, malloc and its kin) and pthread mutex locks made on
    the calling thread while it lives. Scopes do not nest. */
class CountingScope
{
public:
    CountingScope() noexcept;
    ~CountingScope();

    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;

    /** What the thread has done since this scope began. */
    RealtimeCounts counts() const noexcept;
};

/** Resolves the real lock function before any thread counts, so the first counted lock
    cannot land in the dynamic linker. Call once from main. */
void primeRealtimeCounters();
} // namespace soak
