#pragma once

#include "AudioInput.h"

/** A WAV read from standard input as it arrives, without seeking (a pipe cannot seek). A header
    that gives no length (as streaming writers leave it) means: read to the end. */
std::unique_ptr<AudioInput> openStandardInputWav (Truncation truncation);
