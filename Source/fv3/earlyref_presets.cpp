/*
 * Stores the early reflection patterns as constant arrays and finds one by its number. A preset is
 * four arrays, delays and gains for left and right, which a macro gathers into one row of a table,
 * with the tap counts taken from the array sizes. findreflection scans the rows and returns a
 * pointer into that static table, so callers own nothing and the result stays valid. earlyref_f
 * then passes the row to loadReflection, which scales the delays into its own arrays.
 */
#include "earlyref_presets.hpp"

#include <cstddef>

namespace fv3
{

namespace
{
// Tap delays in seconds (all below 0.09 s) and gains; a negative gain inverts its reflection.
// Preset 0 is the pattern the plug-in uses.

// preset 0: 18 / 18 taps
const float preset0_delayL[] {0.0043f, 0.0215f, 0.0225f, 0.0268f, 0.027f, 0.0298f, 0.0458f, 0.0485f, 0.0572f,
                              0.0587f, 0.0595f, 0.0612f, 0.0707f, 0.0708f, 0.0726f, 0.0741f, 0.0753f, 0.0797f};
// Gains pair with delays by index: the first left tap is 0.841 at 0.0043 s. No gain in this preset
// is negative, on either side.
const float preset0_gainL[] {0.841f, 0.504f, 0.491f, 0.379f, 0.38f, 0.346f, 0.289f, 0.272f, 0.192f,
                             0.193f, 0.217f, 0.181f, 0.18f, 0.181f, 0.176f, 0.142f, 0.167f, 0.134f};
// The delays need not ascend: 0.029 comes before 0.0288, and 0.0582 before 0.0577 and 0.0575.
// loadReflection therefore searches all taps for the longest. Here that is 0.0817 s; with a total
// factor of 48000 it is 3921.6 samples, cut to 3921, and the right line gets 3931.
const float preset0_delayR[] {0.0053f, 0.0225f, 0.0235f, 0.0278f, 0.029f, 0.0288f, 0.0468f, 0.0475f, 0.0582f,
                              0.0577f, 0.0575f, 0.0622f, 0.0697f, 0.0718f, 0.0736f, 0.0751f, 0.0763f, 0.0817f};
const float preset0_gainR[] {0.842f, 0.506f, 0.489f, 0.382f, 0.3f, 0.346f, 0.29f, 0.271f, 0.193f,
                             0.192f, 0.217f, 0.195f, 0.192f, 0.166f, 0.186f, 0.131f, 0.168f, 0.133f};

// preset 1: 6 / 6 taps
const float preset1_delayL[] {0.0199f, 0.030151f, 0.03929f, 0.050787f, 0.06193f, 0.073688f};
// The first tap of each side is slightly above unity, so this reflection is louder than the input
// before the wet level is applied.
const float preset1_gainL[] {1.02f, 0.914401f, 0.808344f, 0.74741f, 0.661392f, 0.593693f};
// The first two right taps arrive later than their left partners, the other four earlier, so
// neither side leads throughout.
const float preset1_delayR[] {0.020579f, 0.031364f, 0.039129f, 0.049524f, 0.058363f, 0.067089f};
const float preset1_gainR[] {1.001203f, 0.907779f, 0.815214f, 0.730051f, 0.637748f, 0.562888f};

// preset 2: 4 / 4 taps
const float preset2_delayL[] {0.009f, 0.030251f, 0.058451f, 0.075942f};
// Two gains on each side exceed 1. The left four add up to about 4.17, the peak a steady input of
// 1 reaches in the tap sum.
const float preset2_gainL[] {1.35f, 1.129446f, 0.945101f, 0.743191f};
const float preset2_delayR[] {0.009523f, 0.03136f, 0.057499f, 0.081476f};
const float preset2_gainR[] {1.324346f, 1.103108f, 0.932653f, 0.80391f};

// preset 11: 11 / 11 taps
const float preset11_delayL[] {0.003568f, 0.009415f, 0.014467f, 0.021482f, 0.028861f, 0.031737f, 0.041708f, 0.042108f, 0.049282f, 0.056135f, 0.062641f};
// The seventh and eighth left delays are only 0.0004 s apart. With a total factor of 48000 they
// become 2001.984 and 2021.184 samples, read as 2001 and 2021, so they remain separate taps.
const float preset11_gainL[] {0.963333f, -0.819722f, 0.709406f, 0.583396f, 0.475543f, -0.433214f, 0.385429f, 0.323312f, 0.272716f, 0.232933f, -0.211333f};
const float preset11_delayR[] {0.004645f, 0.011062f, 0.017358f, 0.023314f, 0.029373f, 0.034131f, 0.038317f, 0.049564f, 0.054648f, 0.055236f, 0.06247f};
// The right side inverts its second, fourth and ninth taps, the left its second, sixth and
// eleventh.
const float preset11_gainR[] {0.934394f, -0.821351f, 0.675241f, -0.603834f, 0.544243f, 0.50357f, 0.431978f, 0.376918f, -0.29739f, 0.259392f, 0.237114f};

// preset 12: 12 / 12 taps
const float preset12_delayL[] {0.006344f, 0.010748f, 0.015188f, 0.020075f, 0.024682f, 0.028256f, 0.030466f, 0.037009f, 0.042297f, 0.044805f, 0.050215f, 0.051106f};
// With 12 taps a side, sumtaps handles this preset in three groups of four and leaves nothing to
// its single-tap loop.
const float preset12_gainL[] {0.896667f, -0.797843f, 0.702929f, 0.593409f, 0.465966f, -0.377499f, 0.316464f, -0.291012f, 0.238682f, 0.192278f, 0.158987f, 0.139839f};
const float preset12_delayR[] {0.006905f, 0.010638f, 0.014905f, 0.018638f, 0.022177f, 0.0275f, 0.02916f, 0.035419f, 0.03875f, 0.040851f, 0.045365f, 0.048806f};
const float preset12_gainR[] {0.855023f, 0.687984f, 0.574433f, 0.521286f, 0.451185f, 0.386454f, 0.323654f, -0.281468f, 0.229687f, 0.199753f, -0.183387f, 0.165352f};

// preset 13: 10 / 12 taps
const float preset13_delayL[] {0.003568f, 0.010579f, 0.017047f, 0.023286f, 0.02853f, 0.035968f, 0.045745f, 0.050181f, 0.056556f, 0.067295f};
const float preset13_gainL[] {0.963333f, -0.878333f, -0.730869f, -0.676989f, 0.600902f, -0.547393f, -0.496834f, -0.42298f, 0.36405f, 0.330139f};
const float preset13_delayR[] {0.004612f, 0.009377f, 0.01531f, 0.01993f, 0.023378f, 0.027974f, 0.036516f, 0.040781f, 0.044099f, 0.053099f, 0.058638f, 0.061384f};
// The sides may differ in tap count, here 10 and 12, because the counts and line lengths are kept
// per side. Six left taps are inverted but only one right tap.
const float preset13_gainR[] {0.936072f, 0.75895f, 0.677743f, 0.600819f, -0.51043f, 0.411513f, 0.346304f, 0.29486f, 0.241498f, 0.193347f, 0.160029f, 0.135486f};

// preset 14: 11 / 13 taps
const float preset14_delayL[] {0.002062f, 0.008519f, 0.015046f, 0.023885f, 0.029875f, 0.03411f, 0.045711f, 0.052138f, 0.059426f, 0.063292f, 0.068045f};
// The first gain belongs to the shortest delay of all presets, 0.002062 s. With a total factor of
// 48000 that is 98.976 samples, and the tap reads 98 samples back because the fraction is dropped,
// not rounded.
const float preset14_gainL[] {0.993333f, 0.872754f, -0.699683f, -0.610793f, -0.560512f, -0.502109f, 0.426873f, 0.338476f, 0.277536f, 0.222714f, -0.197505f};
const float preset14_delayR[] {0.002711f, 0.008664f, 0.014542f, 0.018694f, 0.023934f, 0.02934f, 0.035973f, 0.043609f, 0.046309f, 0.051807f, 0.056227f, 0.062861f, 0.06446f};
const float preset14_gainR[] {0.987743f, -0.771016f, 0.66329f, 0.589389f, 0.512464f, 0.450732f, -0.372044f, 0.328316f, -0.282073f, 0.225463f, 0.178546f, 0.156534f, 0.132875f};

// preset 15: 11 / 10 taps
const float preset15_delayL[] {0.009531f, 0.014431f, 0.019841f, 0.026329f, 0.031122f, 0.035034f, 0.039682f, 0.047329f, 0.049054f, 0.054582f, 0.058396f};
// The only preset whose first reflection is inverted, on both sides.
const float preset15_gainL[] {-0.636667f, 0.553743f, 0.505367f, 0.430892f, 0.355003f, 0.292578f, 0.263718f, -0.23693f, 0.20313f, 0.181851f, 0.161528f};
const float preset15_delayR[] {0.010725f, 0.016233f, 0.022883f, 0.02892f, 0.034362f, 0.041548f, 0.048141f, 0.055414f, 0.058335f, 0.062525f};
const float preset15_gainR[] {-0.615686f, 0.567412f, 0.478488f, -0.414912f, 0.368349f, -0.300165f, 0.247687f, 0.218224f, 0.179291f, -0.13998f};

// preset 16: 12 / 11 taps
const float preset16_delayL[] {0.003021f, 0.009489f, 0.01471f, 0.021424f, 0.026239f, 0.03239f, 0.039392f, 0.043345f, 0.048852f, 0.059875f, 0.066826f, 0.072568f};
const float preset16_gainL[] {0.823333f, 0.695126f, 0.595627f, 0.534992f, 0.426928f, 0.384468f, 0.34786f, 0.309283f, 0.261006f, 0.239328f, 0.191836f, 0.149755f};
const float preset16_delayR[] {0.003763f, 0.010808f, 0.017111f, 0.023944f, 0.031756f, 0.035271f, 0.040929f, 0.051578f, 0.057156f, 0.064456f, 0.068168f};
// Inversions occur on the right side only, at the third, sixth and tenth taps.
const float preset16_gainR[] {0.812533f, 0.681463f, -0.557516f, 0.44751f, 0.396104f, -0.36607f, 0.332411f, 0.269244f, 0.229324f, -0.19977f, 0.165247f};

// preset 17: 11 / 11 taps
const float preset17_delayL[] {0.002964f, 0.007784f, 0.012562f, 0.017806f, 0.021861f, 0.02579f, 0.031981f, 0.038211f, 0.039271f, 0.045912f, 0.05489f};
// Presets 11, 17 and 21 all have 11 taps a side, so changing between them lets loadReflection
// rewrite its gain, delay and offset arrays in place instead of allocating new ones.
const float preset17_gainL[] {0.913333f, 0.816245f, 0.753772f, -0.636877f, 0.549838f, 0.460333f, 0.397457f, 0.312524f, 0.274976f, 0.232269f, -0.184982f};
const float preset17_delayR[] {0.003405f, 0.008287f, 0.012434f, 0.017948f, 0.021788f, 0.025181f, 0.032741f, 0.034092f, 0.039269f, 0.04764f, 0.04804f};
const float preset17_gainR[] {0.899049f, -0.757538f, 0.592535f, 0.520179f, 0.477068f, 0.442696f, 0.360422f, 0.316923f, -0.249606f, -0.206389f, 0.182658f};

// preset 18: 11 / 13 taps
const float preset18_delayL[] {0.004693f, 0.011595f, 0.018285f, 0.025874f, 0.033256f, 0.040264f, 0.048357f, 0.056267f, 0.060104f, 0.074533f, 0.074933f};
const float preset18_gainL[] {0.81f, 0.719462f, 0.631021f, 0.559056f, 0.511467f, -0.431803f, 0.339698f, 0.297675f, 0.264033f, 0.211467f, 0.186651f};
const float preset18_delayR[] {0.00512f, 0.011528f, 0.017405f, 0.025228f, 0.028297f, 0.037813f, 0.043621f, 0.050391f, 0.054125f, 0.057892f, 0.06337f, 0.072504f, 0.076773f};
// The 11 / 13 split matches preset 14. The right side runs as three groups of four plus one single
// tap in sumtaps.
const float preset18_gainR[] {0.775815f, -0.669651f, 0.610226f, 0.508452f, 0.416479f, 0.336127f, -0.267733f, 0.227592f, 0.18744f, 0.156359f, 0.144013f, 0.114129f, 0.102038f};

// preset 19: 10 / 11 taps
const float preset19_delayL[] {0.006031f, 0.012577f, 0.019137f, 0.02373f, 0.032568f, 0.036565f, 0.043208f, 0.052353f, 0.060723f, 0.068314f};
const float preset19_gainL[] {0.933333f, -0.766293f, -0.670574f, -0.559604f, 0.451929f, 0.413415f, -0.344352f, 0.282126f, 0.237954f, -0.200731f};
const float preset19_delayR[] {0.007005f, 0.012581f, 0.018897f, 0.025474f, 0.029361f, 0.036682f, 0.04305f, 0.046662f, 0.056683f, 0.057083f, 0.067289f};
// Both sides invert their second to fourth taps and differ only in the later inversions.
const float preset19_gainR[] {0.919254f, -0.851188f, -0.773247f, -0.667555f, 0.531866f, 0.466431f, 0.39388f, -0.34131f, -0.310332f, 0.259104f, 0.226954f};

// preset 20: 12 / 11 taps
const float preset20_delayL[] {0.004292f, 0.00986f, 0.015464f, 0.020973f, 0.027703f, 0.036543f, 0.037589f, 0.043761f, 0.05141f, 0.05468f, 0.068792f, 0.069192f};
const float preset20_gainL[] {0.95f, 0.878265f, 0.743446f, -0.668858f, 0.552798f, 0.486417f, 0.434694f, 0.399535f, 0.323681f, 0.265584f, 0.211796f, -0.169083f};
const float preset20_delayR[] {0.00525f, 0.011385f, 0.018366f, 0.024439f, 0.030626f, 0.03408f, 0.045193f, 0.051766f, 0.054219f, 0.059567f, 0.065833f};
// Six of the eleven right taps are inverted, against two of twelve on the left.
const float preset20_gainR[] {0.915204f, -0.758365f, -0.610803f, 0.507031f, 0.461037f, -0.385949f, 0.324941f, 0.272304f, -0.248232f, -0.219429f, -0.179021f};

// preset 21: 11 / 11 taps
const float preset21_delayL[] {0.004474f, 0.011475f, 0.018903f, 0.027989f, 0.03347f, 0.038355f, 0.050769f, 0.055701f, 0.062598f, 0.065514f, 0.073272f};
const float preset21_gainL[] {0.95f, 0.808855f, 0.691094f, 0.633506f, 0.506211f, -0.43749f, -0.394107f, -0.335777f, 0.279235f, 0.246306f, 0.209538f};
// The last delay, 0.081097 s, is the longest among presets 11 to 22. With a total factor of 48000
// it needs a right line of 3892 + 10 samples.
const float preset21_delayR[] {0.005561f, 0.012256f, 0.01994f, 0.028074f, 0.036193f, 0.039472f, 0.051047f, 0.057441f, 0.06395f, 0.075072f, 0.081097f};
const float preset21_gainR[] {0.928389f, -0.773898f, 0.686902f, 0.635645f, -0.531963f, 0.419024f, 0.358193f, -0.313386f, -0.244486f, 0.214475f, 0.196274f};

// preset 22: 10 / 10 taps
const float preset22_delayL[] {0.003276f, 0.009265f, 0.014135f, 0.020763f, 0.025501f, 0.034879f, 0.040752f, 0.041508f, 0.047588f, 0.057569f};
const float preset22_gainL[] {0.963333f, -0.882602f, 0.757325f, -0.619194f, -0.523854f, 0.457135f, -0.408043f, 0.337787f, 0.274841f, 0.231592f};
const float preset22_delayR[] {0.004392f, 0.01018f, 0.015735f, 0.021408f, 0.025438f, 0.031555f, 0.037414f, 0.043536f, 0.049001f, 0.05544f};
// Only the third right tap is inverted, while the left side inverts four.
const float preset22_gainR[] {0.929022f, 0.811208f, -0.719396f, 0.641628f, 0.590108f, 0.528879f, 0.455964f, 0.407606f, 0.340295f, 0.283104f};

// number of taps of a side; its delays and gains must pair up
template <std::size_t N, std::size_t M>
constexpr long countof (const float (&)[N], const float (&)[M])
{
    // N and M are deduced from the array types, so a forgotten value stops the build. Otherwise
    // loadReflection, which reads both arrays with one count, would run past the end of the
    // shorter one.
    static_assert (N == M, "every tap delay needs a gain");
    return static_cast<long> (N);
}

// The number is pasted into the array names, so it must be a plain literal: 13 selects
// preset13_delayL and its partners and yields the counts 10 and 12. The values fill
// reflectiontable by position, so their order must follow its members; swapping a delay array with
// a gain array would still compile.
#define FV3_REFLECTION(n)                                                                                    \
    {                                                                                                        \
        n, preset##n##_delayL, preset##n##_gainL, preset##n##_delayR, preset##n##_gainR,                     \
            countof (preset##n##_delayL, preset##n##_gainL), countof (preset##n##_delayR, preset##n##_gainR) \
    }

// Rows are found by their number, not their index: preset 11 sits at index 3. A new preset needs
// its four arrays and a row here.
const reflectiontable tables[] {
    // This row must stay, because the earlyref_f constructor and the fallback in setFsFactors use
    // the result of findreflection (0) directly.
    FV3_REFLECTION (0),
    FV3_REFLECTION (1),
    FV3_REFLECTION (2),
    FV3_REFLECTION (11),
    FV3_REFLECTION (12),
    FV3_REFLECTION (13),
    FV3_REFLECTION (14),
    FV3_REFLECTION (15),
    FV3_REFLECTION (16),
    FV3_REFLECTION (17),
    FV3_REFLECTION (18),
    FV3_REFLECTION (19),
    FV3_REFLECTION (20),
    FV3_REFLECTION (21),
    FV3_REFLECTION (22),
};

#undef FV3_REFLECTION
} // namespace

// Returns null for a number without a row, such as 5, after comparing it with every entry.
// setFsFactors answers that by resetting its preset number to 0 and loading preset 0.
const reflectiontable* findreflection (long presetNumber) noexcept
{
    for (const auto& table : tables)
        if (table.number == presetNumber)
            return &table;

    return nullptr;
}

} // namespace fv3
