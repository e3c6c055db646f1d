#pragma once

/** Seconds after which the output of a full-scale input has fallen below -90 dBFS, estimated
    from the settings that set the reverb's length and level (with a safety margin). */
double reverbTailSeconds (float preDelayMs, float roomSizePercent, float decaySeconds,
                          float inputGainDb, float outputGainDb);
