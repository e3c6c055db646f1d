#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>

/** Runs a preset load on the message thread, requested from any thread without a lock.

    A room chosen by the host (automation, its generic controls, its own presets) arrives inside
    the host's parameter callback, where the VST3 wrapper drops the plug-in's own parameter
    notifications, or on the audio thread, where writing 18 parameters is no work to do. The load
    therefore waits for the message thread, where every change it makes reaches the host. */
class DeferredPresetLoad : private juce::Timer
{
public:
    /** `stateLock` is held while a pending load is taken and carried out; whoever cancels under
        it knows that no load requested before runs after. */
    DeferredPresetLoad (std::recursive_mutex& stateLock, std::function<void (int)> loadPresetToUse)
        : lock (stateLock), loadPreset (std::move (loadPresetToUse))
    {
        startTimer (pollIntervalMs);
    }

    ~DeferredPresetLoad() override { stopTimer(); }

    /** Any thread: load `index` soon on the message thread (the latest request wins). */
    void request (int index) noexcept { pending.store (index, std::memory_order_release); }

    /** Forgets a request not yet carried out (a restored state already holds its values). Called
        under the state lock, no earlier request is carried out after it. */
    void cancel() noexcept { pending.store (none, std::memory_order_release); }

    bool isPending() const noexcept { return pending.load (std::memory_order_acquire) != none; }

    /** Message thread: carries out a pending request now. */
    void loadPending()
    {
        if (pending.load (std::memory_order_acquire) == none)
            return; // the timer's usual case: no need to wait for a save or restore

        const std::lock_guard<std::recursive_mutex> hold (lock);
        const auto index = pending.exchange (none, std::memory_order_acq_rel);
        if (index != none)
            loadPreset (index);
    }

private:
    static constexpr int none = std::numeric_limits<int>::min();
    static constexpr int pollIntervalMs = 20;

    void timerCallback() override { loadPending(); }

    std::recursive_mutex& lock;
    std::function<void (int)> loadPreset;
    std::atomic<int> pending { none };
};
