#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Changes requested on any thread (parameter listeners, preset loads) and handed to the audio
    thread without a lock: the latest request of each kind wins, and the audio thread applies
    what is pending at the start of its next block. */
class ChainHandOver
{
public:
    enum CutSlot
    {
        inputHighCut,
        inputLowCut,
        eqHighCut,
        eqLowCut,
        numCutSlots
    };

    /** A new cut-off target (Hz) for one of the four cut filters. */
    void requestCutFrequency (CutSlot slot, float hz) noexcept
    {
        cutTargets[(std::size_t) slot].store (hz, std::memory_order_relaxed);
        pendingCuts.fetch_or (1u << slot, std::memory_order_release);
    }

    /** Silence both reverb objects and push every reverb setting again, e.g. after a preset load. */
    void requestReverbRestart() noexcept { restartPending.store (true, std::memory_order_release); }

    /** Audio thread: calls applyCut (slot, hz) for every pending cut target, then restart()
        if a restart is pending. */
    template <typename ApplyCut, typename Restart>
    void applyPending (ApplyCut&& applyCut, Restart&& restart) noexcept
    {
        const auto cuts = pendingCuts.exchange (0, std::memory_order_acquire);
        for (int slot = 0; slot < numCutSlots; ++slot)
            if ((cuts & (1u << slot)) != 0)
                applyCut ((CutSlot) slot, cutTargets[(std::size_t) slot].load (std::memory_order_relaxed));

        if (restartPending.exchange (false, std::memory_order_acquire))
            restart();
    }

private:
    std::array<std::atomic<float>, numCutSlots> cutTargets {};
    std::atomic<std::uint32_t> pendingCuts { 0 };
    std::atomic<bool> restartPending { false };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free);
};
