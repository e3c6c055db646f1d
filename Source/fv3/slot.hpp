#pragma once

namespace fv3
{

/** Multi-channel sample buffer: one zero-filled, 32-byte aligned block per channel.
    L and R point at channels 0 and 1 (both at channel 0 when there is one channel). */
class slot_f
{
public:
    slot_f() = default;
    virtual ~slot_f();

    slot_f (const slot_f&) = delete;
    slot_f& operator= (const slot_f&) = delete;

    /** Allocates `channels` channels of `size` samples, zero-filled, replacing any previous
        content. Non-positive arguments are ignored. On failure prints
        "slot::alloc(size, channels) bad_alloc", throws std::bad_alloc and keeps the old buffers. */
    void alloc (long size, long channels);
    void free() noexcept;

    /** Zeroes every channel. */
    void mute() noexcept;

    long getsize() const noexcept { return size; }
    long getchannels() const noexcept { return channels; }
    float** getarray() const noexcept { return c; }

    float* L = nullptr;
    float* R = nullptr;

private:
    long size = 0;
    long channels = 0;
    float** c = nullptr;
};

} // namespace fv3
