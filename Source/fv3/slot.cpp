/*
 * Allocates, clears and releases per-channel sample memory. alloc builds the complete new set
 * before it lets go of the old one, so a failure leaves the object as it was. Each channel carries
 * its block's address just in front of its data, which is how release finds it. Pointers taken
 * from L, R or getarray end with free or the next successful alloc.
 */
#include "slot.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace fv3
{

namespace
{
constexpr std::size_t alignment = 32;
// With 8-byte pointers, the address and the rounding take at most 8 + 31 = 39 bytes, so the
// samples end inside the block.
constexpr std::size_t slack = 40; // room for the stored block address and the alignment

// One block of size * 4 + 40 bytes; the data starts at the first 32-byte boundary that leaves
// 8 bytes in front of it, where the block's own address is kept for release.
float* allocchannel (long size) noexcept
{
    // Checked before multiplying: a wrapped product would give a small block that the memset below
    // overruns.
    if (static_cast<std::size_t> (size) > (std::numeric_limits<std::size_t>::max() - slack) / sizeof (float))
        return nullptr;

    const std::size_t bytes = static_cast<std::size_t> (size) * sizeof (float) + slack;
    void* block = std::malloc (bytes);

    if (block == nullptr)
        return nullptr;

    const auto start = reinterpret_cast<std::uintptr_t> (block) + sizeof (void*);
    // Rounds up to a multiple of 32: a block at 0x1010 gives start 0x1018 and data at 0x1020, with
    // the address stored at 0x1018.
    const auto aligned = (start + alignment - 1) & ~static_cast<std::uintptr_t> (alignment - 1);
    auto* data = reinterpret_cast<float*> (aligned);
    std::memcpy (reinterpret_cast<char*> (data) - sizeof (void*), &block, sizeof (void*));
    std::memset (data, 0, static_cast<std::size_t> (size) * sizeof (float));
    return data;
}

void freechannel (float* data) noexcept
{
    if (data == nullptr)
        return;

    void* block = nullptr;
    std::memcpy (&block, reinterpret_cast<char*> (data) - sizeof (void*), sizeof (void*));
    std::free (block);
}

void freechannels (float** array, long count) noexcept
{
    if (array == nullptr)
        return;

    for (long i = 0; i < count; ++i)
        freechannel (array[i]);

    delete[] array;
}
} // namespace

slot_f::~slot_f()
{
    free();
}

void slot_f::alloc (long newSize, long newChannels)
{
    if (newSize <= 0 || newChannels <= 0)
        return;

    // The trailing parentheses null the pointers, so after a failure midway freechannels can walk
    // the full array and skip the unfilled entries.
    float** array = new (std::nothrow) float*[static_cast<std::size_t> (newChannels)]();
    bool ok = array != nullptr;

    for (long i = 0; ok && i < newChannels; ++i)
    {
        array[i] = allocchannel (newSize);
        ok = array[i] != nullptr;
    }

    if (!ok)
    {
        freechannels (array, newChannels);
        std::fprintf (stderr, "slot::alloc(%ld, %ld) bad_alloc\n", newSize, newChannels);
        throw std::bad_alloc();
    }

    free();
    c = array;
    size = newSize;
    channels = newChannels;
    L = c[0];
    R = channels > 1 ? c[1] : c[0];
}

void slot_f::free() noexcept
{
    // Reads channels, so the count is reset only afterwards.
    freechannels (c, channels);
    c = nullptr;
    L = R = nullptr;
    size = 0;
    channels = 0;
}

void slot_f::mute() noexcept
{
    // An empty slot has no channels, so the null c is not touched.
    for (long i = 0; i < channels; ++i)
        std::memset (c[i], 0, static_cast<std::size_t> (size) * sizeof (float));
}

} // namespace fv3
