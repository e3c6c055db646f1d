#pragma once

#include <cstdint>
#include <cstring>

/** The reverb settings of one block, in the units the reverb section uses. Compared as raw
    bytes: a change of any field (or of `version`) makes the section push the settings again. */
struct RoomSettings
{
    float earlySend = 1.0f;
    float earlyLevel = 1.0f;
    float lateLevel = 1.0f;
    float roomSize = 0.5f;       // 0..1
    float width = 1.0f;          // 0..1
    float decay = 1.5f;          // s
    float diffusion = 0.6f;      // 0..0.95
    float preDelayMs = 0.0f;
    float modRate = 0.2f;        // Hz
    float modDepth = 0.4f;
    float dampingHiMult = 0.5f;
    float dampingLoMult = 0.25f;
    float dampingLoFreq = 200.0f;  // Hz
    float dampingHiFreq = 6000.0f; // Hz
    std::int32_t version = 0;

    bool sameBytesAs (const RoomSettings& other) const noexcept { return std::memcmp (this, &other, sizeof (RoomSettings)) == 0; }

    /** Next change count: 1, 2, ... 99998, then 1 again (never 0, the count of an untouched record). */
    void bumpVersion() noexcept { version = version + 1 >= 99999 ? 1 : version + 1; }
};

static_assert (sizeof (RoomSettings) == 15 * 4, "RoomSettings is compared byte-wise: no padding");
