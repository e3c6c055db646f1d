#pragma once

#include <juce_events/juce_events.h>

namespace quellar::test
{
/** Runs the message loop until `done()` holds; gives up after a generous bound so that a missing
    update fails the test's own expectation instead of hanging. */
template <typename Predicate>
bool pumpMessagesUntil (Predicate&& done, int maxRounds = 500)
{
    for (int round = 0; round < maxRounds && ! done(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}

/** Lets every message already posted run. */
inline void pumpPendingMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace quellar::test
