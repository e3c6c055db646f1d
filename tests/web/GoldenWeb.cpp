// The golden renders in WebAssembly: the browser tests run every case through the web page's
// reverb and compare its hash with the one the native builds pin; and the reverb's cost there.
#include "GoldenCases.h"
#include "WebSpeedRun.h"

#include <emscripten.h>

#include <string>

extern "C" {
int qr_golden_count();
const char* qr_golden_name (int index);
const char* qr_golden_expected (int index);
/** Renders case `index` through the web reverb; its hash. */
const char* qr_golden_render (int index);
/** The web reverb's cost per stereo frame here, measured as the native command measures it. */
double qr_speed_ns_per_frame (double seconds, int runs);

EMSCRIPTEN_KEEPALIVE int qr_golden_count() { return (int) golden::goldenCases.size(); }

EMSCRIPTEN_KEEPALIVE const char* qr_golden_name (int index) { return golden::goldenCases[(size_t) index].name; }

EMSCRIPTEN_KEEPALIVE const char* qr_golden_expected (int index)
{
    return golden::expectedHash (golden::goldenCases[(size_t) index]);
}

EMSCRIPTEN_KEEPALIVE const char* qr_golden_render (int index)
{
    static std::string hash;
    golden::WebReverbDriver driver;
    hash = golden::toHex (golden::fnv1a (golden::render (golden::goldenCases[(size_t) index], driver)));
    return hash.c_str();
}

EMSCRIPTEN_KEEPALIVE double qr_speed_ns_per_frame (double seconds, int runs)
{
    return webReverbNanosecondsPerFrame (seconds, runs);
}

} // extern "C"
