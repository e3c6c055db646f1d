#pragma once

#include "CommandLine.h"

/** Renders IN to OUT (and the analysis picture when asked for). Throws std::runtime_error. */
void renderFile (const RenderOptions& options);

/** Renders the built-in demo into its folder: dry.wav, wet.wav and analysis.png. */
void renderDemo (const RenderOptions& options);

/** Renders an impulse through the settings and draws its analysis into the --analyse picture. */
void renderAnalysis (const RenderOptions& options);
