#pragma once

#include "ParameterTable.h"

#include <array>

/** Where everything of the editor sits, in pixels of the page pictures (drawn at twice the
    window size). The editor halves these at layout time; the page-art tool draws the pictures
    around the same numbers, so controls and artwork cannot drift apart. */
namespace quellar::layout
{

inline constexpr int windowWidth = 800;
inline constexpr int windowHeight = 400;
inline constexpr int pictureWidth = 1600;
inline constexpr int pictureHeight = 800;

struct DesignRect
{
    float x, y, w, h;
};

/** A rounded panel frame printed on a page picture, with its caption. */
struct Frame
{
    const char* caption;
    DesignRect area;
};

enum class Page
{
    front,
    advanced
};

enum class ControlKind
{
    knob,      // small dotted knob
    largeKnob, // the big centre knob
    linear     // horizontal slider
};

/** One slider and its caption label. */
struct ControlSpec
{
    const char* paramId;
    ControlKind kind;
    Page page;
    const char* caption;
    const char* suffix;
    DesignRect control;
    DesignRect label;
};

/** Every slider of both pages, in set-up order: front knobs, advanced knobs, linear sliders. */
inline constexpr std::array<ControlSpec, 20> controls { {
    { ParamID::focusStrength, ControlKind::knob,      Page::front,    "Strength",    " %",  { 200.8f, 294.5f, 106.8f, 106.8f },  { 154.1f, 412.2f, 200.0f, 33.0f } },
    { ParamID::focusRecovery, ControlKind::knob,      Page::front,    "Recovery",    " ms", { 200.8f, 481.4f, 106.8f, 106.8f },  { 154.1f, 599.2f, 200.0f, 33.0f } },
    { ParamID::preDelay,      ControlKind::knob,      Page::front,    "PreDelay",    " ms", { 502.4f, 481.4f, 106.8f, 106.8f },  { 455.8f, 599.2f, 200.0f, 33.0f } },
    { ParamID::decay,         ControlKind::largeKnob, Page::front,    "Decay",       " s",  { 655.0f, 298.3f, 289.9f, 289.9f },  { 700.0f, 599.2f, 200.0f, 33.0f } },
    { ParamID::diffusion,     ControlKind::knob,      Page::front,    "Diffuse",     " %",  { 990.8f, 481.4f, 106.8f, 106.8f },  { 944.2f, 599.2f, 200.0f, 33.0f } },
    { ParamID::colorAir,      ControlKind::knob,      Page::front,    "Air",         " %",  { 1291.8f, 294.5f, 106.8f, 106.8f }, { 1245.2f, 412.2f, 200.0f, 33.0f } },
    { ParamID::colorWarmth,   ControlKind::knob,      Page::front,    "Warmth",      " %",  { 1291.8f, 481.4f, 106.8f, 106.8f }, { 1245.2f, 599.2f, 200.0f, 33.0f } },

    { ParamID::roomSize,      ControlKind::knob,      Page::advanced, "Space Size",  " %",  { 201.4f, 267.8f, 106.8f, 106.8f },  { 155.1f, 385.8f, 200.0f, 33.0f } },
    { ParamID::width,         ControlKind::knob,      Page::advanced, "Space Width", " %",  { 201.4f, 481.4f, 106.8f, 106.8f },  { 155.1f, 599.2f, 200.0f, 33.0f } },
    { ParamID::dampingHiFreq, ControlKind::knob,      Page::advanced, "Freq",        " Hz", { 473.8f, 267.8f, 106.8f, 106.8f },  { 427.6f, 385.8f, 200.0f, 33.0f } },
    { ParamID::dampingHiMult, ControlKind::knob,      Page::advanced, "Mult",        " x",  { 473.8f, 481.4f, 106.8f, 106.8f },  { 427.6f, 599.2f, 200.0f, 33.0f } },
    { ParamID::dampingLoFreq, ControlKind::knob,      Page::advanced, "Freq",        " Hz", { 746.6f, 267.8f, 106.8f, 106.8f },  { 700.0f, 385.8f, 200.0f, 33.0f } },
    { ParamID::dampingLoMult, ControlKind::knob,      Page::advanced, "Mult",        " x",  { 746.6f, 481.4f, 106.8f, 106.8f },  { 700.0f, 599.2f, 200.0f, 33.0f } },
    { ParamID::modRate,       ControlKind::knob,      Page::advanced, "Rate",        " Hz", { 1019.2f, 267.8f, 106.8f, 106.8f }, { 972.4f, 385.8f, 200.0f, 33.0f } },
    { ParamID::modDepth,      ControlKind::knob,      Page::advanced, "Depth",       " %",  { 1019.2f, 481.4f, 106.8f, 106.8f }, { 972.4f, 599.2f, 200.0f, 33.0f } },
    { ParamID::eqHiCut,       ControlKind::knob,      Page::advanced, "HiCut",       " Hz", { 1291.8f, 267.8f, 106.8f, 106.8f }, { 1244.9f, 385.8f, 200.0f, 33.0f } },
    { ParamID::eqLoCut,       ControlKind::knob,      Page::advanced, "LoCut",       " Hz", { 1291.8f, 481.4f, 106.8f, 106.8f }, { 1244.9f, 599.2f, 200.0f, 33.0f } },

    { ParamID::inputGain,     ControlKind::linear,    Page::front,    "IN",          " dB", { 189.4f, 707.0f, 290.0f, 30.0f },   { 277.9f, 745.4f, 117.5f, 33.0f } },
    { ParamID::mix,           ControlKind::linear,    Page::front,    "MIX",         " %",  { 652.7f, 707.0f, 290.0f, 30.0f },   { 741.2f, 745.4f, 117.5f, 33.0f } },
    { ParamID::outputGain,    ControlKind::linear,    Page::front,    "OUT",         " dB", { 1116.1f, 707.0f, 290.0f, 30.0f },  { 1204.6f, 745.4f, 117.5f, 33.0f } },
} };


/** The room selector under the title. */
inline constexpr DesignRect roomSelector { 550.0f, 187.8f, 500.0f, 80.0f };

/** The invisible page switch, in window pixels (not halved): over each picture's page arrow. */
inline constexpr int pageButtonFront[4] { 655, 13, 136, 29 };
inline constexpr int pageButtonAdvanced[4] { 10, 13, 144, 29 };

inline constexpr std::array<Frame, 2> frontFrames { {
    { "FOCUS", { 136.0f, 188.0f, 238.0f, 479.0f } },
    { "COLOR", { 1226.0f, 188.0f, 238.0f, 479.0f } },
} };

inline constexpr std::array<Frame, 5> advancedFrames { {
    { "SPACE", { 135.0f, 119.0f, 238.0f, 600.0f } },
    { "HI DAMP", { 408.0f, 119.0f, 238.0f, 600.0f } },
    { "LO DAMP", { 680.0f, 119.0f, 238.0f, 600.0f } },
    { "MOD", { 953.0f, 119.0f, 238.0f, 600.0f } },
    { "EQ", { 1225.0f, 119.0f, 238.0f, 600.0f } },
} };

} // namespace quellar::layout
