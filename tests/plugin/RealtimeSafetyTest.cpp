// Counts heap allocations and mutex locks made on this thread while `countOnThisThread` is set,
// so the tests can prove that processing allocates nothing and takes no lock.
#include "ProcessorTestSupport.h"
#include "WebReverb.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace
{
// Kept per thread, so work done by other threads during a test is not counted. The two counters
// are shared, but a thread adds to them just while its own flag is set.
thread_local bool countOnThisThread = false;
std::atomic<int> allocations { 0 };
std::atomic<int> locks { 0 };

void* countedAllocate (std::size_t size)
{
    if (countOnThisThread)
        ++allocations;
    // malloc (0) may return null, which would read as a failure here, while operator new must give
    // a non-null pointer even for size 0.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

/** Counts what the enclosed code does on this thread. */
struct Counting
{
    // The counters are zeroed before the flag goes up. Scopes must not be nested: an inner one
    // would zero the outer one's counts, and its end would stop the counting.
    Counting()
    {
        allocations = 0;
        locks = 0;
        countOnThisThread = true;
    }
    // The counts stay readable after the scope ends, which the callers of processCountedBlock rely
    // on.
    ~Counting() { countOnThisThread = false; }
};
} // namespace

// These replace the global operators for the whole program. They all go through malloc and free,
// so the array, plain and sized forms stay compatible with each other.
void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // RTLD_NEXT finds the definition after this one, which is the real lock; calling
    // pthread_mutex_lock by name would come straight back here and never end. The pointer is
    // looked up once and kept.
    static const auto realLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (countOnThisThread)
        ++locks;
    return realLock (mutex);
}

using namespace chaintest;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** One block of noise through the processor, with counting on. */
/** A block of noise (from `soundFrom` on; silence before it) through the processor, counted. */
void processCountedBlock (QuellarRoomAudioProcessor& processor, juce::Random& random, int numSamples = blockSize, int soundFrom = 0)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, i < soundFrom ? 0.0f : 0.5f * (random.nextFloat() * 2.0f - 1.0f));
    juce::MidiBuffer midi;

    // Built after the buffers have allocated, and destroyed before they are freed, so neither
    // their setup nor their release is counted.
    Counting counting;
    processor.processBlock (buffer, midi);
}
} // namespace

// Shows that the hooks are really in place; without it, the zero counts expected below could mean
// that nothing is being counted.
TEST (RealtimeSafety, CountersSeeAllocationsAndLocks)
{
    Counting counting;
    auto* p = new int (3);
    delete p;
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    EXPECT_EQ (allocations, 1);
    EXPECT_GE (locks, 1);
}

TEST (RealtimeSafety, ProcessingWhileEveryControlMovesAllocatesNothingAndTakesNoLock)
{
    QuellarRoomAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::Random random (3);

    // Each step moves controls between blocks, as host automation or the editor would.
    const std::vector<std::vector<std::pair<const char*, float>>> steps {
        {},
        { { "eqHiCut", 3000.0f }, { "inLoCut", 400.0f } },                   // cuts glide
        { { "eqLoCut", 600.0f }, { "inHiCut", 5000.0f } },
        { { "colorAir", 100.0f } },                                          // air ramps over many blocks
        { { "colorWarmth", 60.0f } },                                        // warmth switches on
        { { "colorWarmth", 0.0f } },                                         // and off
        { { "colorWarmth", 30.0f } },
        { { "decay", 4.5f }, { "diffusion", 90.0f } },
        { { "mix", 35.0f }, { "inputGain", -6.0f }, { "outputGain", 5.0f } },
        { { "dampingHiFreq", 2500.0f }, { "dampingLoMult", 0.9f } },
        { { "dampingLoFreq", 700.0f }, { "dampingHiMult", 0.1f } },
        { { "width", 10.0f }, { "modRate", 3.0f }, { "modDepth", 90.0f }, { "preDelay", 120.0f } },
        { { "earlySend", 0.2f }, { "earlyLvl", 0.5f }, { "lateLvl", 0.3f } },
        { { "focusStrength", 80.0f }, { "focusRecovery", 40.0f } },
        { { "roomSize", 100.0f } },                                           // the largest room
        { { "roomSize", 0.0f } },                                             // the smallest
        { { "roomSize", 65.0f } },
    };

    // One processor runs through the steps in order, so each step adds to the settings left by the
    // earlier ones; warmth has to be on before it can switch off.
    for (size_t step = 0; step < steps.size(); ++step)
    {
        for (const auto& [id, value] : steps[step])
            setPlain (processor, id, value);

        // Six blocks are 3072 frames, or 64 ms, so a change is followed beyond the first block
        // that sees it.
        for (int block = 0; block < 6; ++block)
        {
            processCountedBlock (processor, random);
            ASSERT_EQ (allocations, 0) << "step " << step << ", block " << block;
            ASSERT_EQ (locks, 0) << "step " << step << ", block " << block;
        }
    }
}

TEST (RealtimeSafety, ShorterAndOddBlocksAllocateNothing)
{
    QuellarRoomAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::Random random (4);

    // None of these is longer than the 512 given to prepareToPlay.
    for (auto size : { 1, 17, 511, 512, 64, 3 })
    {
        processCountedBlock (processor, random, size);
        EXPECT_EQ (allocations, 0) << size;
    }
}

TEST (RealtimeSafety, ATailDyingSleepAndWakeAllocateNothingAndTakeNoLock)
{
    QuellarRoomAudioProcessor processor;
    setPlain (processor, "decay", 0.3f);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::Random random (6);
    processCountedBlock (processor, random);

    // 4 s of silence: the tail dies, is cleared, and the chain sleeps; then a sound mid-block
    for (int block = 0; block < (int) (4.0 * sampleRate) / blockSize; ++block)
    {
        processCountedBlock (processor, random, blockSize, blockSize);
        ASSERT_EQ (allocations, 0) << "block " << block;
        ASSERT_EQ (locks, 0) << "block " << block;
    }
    // Frames 0 to 199 are silent and noise fills the other 312, so the sound arrives inside the
    // block, not at its start.
    processCountedBlock (processor, random, blockSize, 200);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
}

TEST (RealtimeSafety, AHostsResetAllocatesNothingAndTakesNoLock)
{
    QuellarRoomAudioProcessor processor;
    setPlain (processor, "colorWarmth", 50.0f);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::Random random (5);
    processCountedBlock (processor, random);

    {
        // The braces end this count before the next block starts its own.
        Counting counting;
        processor.reset();
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
    processCountedBlock (processor, random);
    EXPECT_EQ (allocations, 0) << "the block after a reset";
}

// The web page's worklet writes values, loads rooms, restarts for a pasted command line and
// processes blocks of 128 all on the audio thread, once its reverb is prepared: none of it may
// allocate or lock.
TEST (RealtimeSafety, TheWebReverbsWritesRoomsAndBlocksAllocateNothingAndTakeNoLock)
{
    constexpr int quantum = 128;
    WebReverb reverb;
    reverb.prepare (sampleRate, quantum);

    juce::Random random (7);
    std::vector<float> left (quantum), right (quantum);
    const std::vector<std::pair<const char*, float>> writes {
        { "eqHiCut", 3000.0f }, { "colorWarmth", 60.0f }, { "colorAir", 100.0f }, { "verbAlgo", 14.0f },
        { "focusStrength", 80.0f }, { "roomSize", 100.0f }, { "colorWarmth", 0.0f }, { "preDelay", 200.0f },
    };
    for (size_t step = 0; step < writes.size(); ++step)
        for (int block = 0; block < 8; ++block)
        {
            for (int i = 0; i < quantum; ++i)
            {
                left[(size_t) i] = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
                right[(size_t) i] = 0.5f * (random.nextFloat() * 2.0f - 1.0f);
            }
            Counting counting;
            if (block == 0)
                reverb.setValue (quellar::indexOfParameter (writes[step].first), writes[step].second);
            if (step == 3 && block == 4)
                reverb.loadRoom (2);
            if (step == 5 && block == 4)
            {
                // a pasted command line: back to a new instance's values, the settings, a reset
                reverb.restartAsNew();
                reverb.setValue (quellar::indexOfParameter ("mix"), 40.0f);
                reverb.reset();
            }
            reverb.process (left.data(), right.data(), quantum, 2);
            ASSERT_EQ (allocations, 0) << "step " << step << ", block " << block;
            ASSERT_EQ (locks, 0) << "step " << step << ", block " << block;
        }
}
