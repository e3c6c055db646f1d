#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace quellar::test
{
/** Runs the message loop until `done()` holds, for at most `deadline`: a missing update fails the
    test's own expectation instead of hanging, and a busy machine only makes the wait longer. */
template <typename Predicate>
bool pumpMessagesUntil (Predicate&& done, std::chrono::milliseconds deadline = std::chrono::seconds (20))
{
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    while (! done() && std::chrono::steady_clock::now() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

/** Runs every message posted before this call: a marker posted now is delivered after all of them. */
inline bool pumpPendingMessages()
{
    const auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return pumpMessagesUntil ([&delivered] { return delivered->load(); });
}
} // namespace quellar::test
