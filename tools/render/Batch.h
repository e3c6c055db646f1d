#pragma once

#include "CommandLine.h"

/** Renders every input into --out-dir under its own name, --jobs at a time. Each render runs in
    its own process: the reverb's modulation draws from a process-wide random generator, so
    renders sharing a process would not be repeatable. Every file is tried even when others
    fail; returns the exit status (1 if any failed). Throws for a problem found up front. */
int renderBatch (const RenderOptions& options, const char* executable);
