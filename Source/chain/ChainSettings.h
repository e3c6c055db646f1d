#pragma once

/** Everything the signal chain is told once per block, each value in its parameter's own unit.
    A default-made record leaves every side stage neutral (cuts open, no focus or colour, fully
    wet at unity gain) around a medium room. */
struct ChainSettings
{
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float mixPercent = 100.0f;

    float inputHighCutHz = 20000.0f;
    float inputLowCutHz = 20.0f;
    float eqHighCutHz = 20000.0f;
    float eqLowCutHz = 20.0f;

    float preDelayMs = 0.0f;
    float decaySeconds = 1.5f;
    float roomSizePercent = 50.0f;
    float widthPercent = 100.0f;
    float diffusionPercent = 60.0f;
    float modRateHz = 0.2f;
    float modDepthPercent = 40.0f;
    float dampingHiFreqHz = 6000.0f;
    float dampingLoFreqHz = 200.0f;
    float dampingHiMult = 0.5f;
    float dampingLoMult = 0.3f;
    float earlySend = 0.7f;
    float earlyLevel = 0.7f;
    float lateLevel = 0.9f;

    float focusStrengthPercent = 0.0f;
    float focusRecoveryMs = 150.0f;
    float airPercent = 0.0f;
    float warmthPercent = 0.0f;
};
