// The golden renders in WebAssembly: the browser tests run every case through the web page's
// reverb and compare its hash with the one the native builds pin.
#include "GoldenCases.h"

#include <emscripten.h>

#include <string>

extern "C" {
int qr_golden_count();
const char* qr_golden_name (int index);
const char* qr_golden_expected (int index);
/** Renders case `index` through the web reverb; its hash. */
const char* qr_golden_render (int index);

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

} // extern "C"
