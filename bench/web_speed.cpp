// What the web page's reverb costs per frame natively, for the browser's figure beside it.
#include "WebSpeedRun.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    std::printf ("native: %.1f ns per stereo frame (best of 3 runs of %.0f s at 48 kHz, 128-frame blocks)\n",
                 webReverbNanosecondsPerFrame (seconds, 3), seconds);
    return 0;
}
