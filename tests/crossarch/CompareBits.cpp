// Compares two folders of raw float renders (the stage and golden dumps of the tests), file by
// file: where each pair first differs, and by how much. Every .f32 file of the first folder is
// looked for in the second.
//
//   quellar_compare_bits DIR DIR

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<float> read (const std::filesystem::path& path)
{
    std::ifstream file (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    std::vector<float> samples (bytes.size() / sizeof (float));
    std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (float));
    return samples;
}

/** One line per file: the same bits, or the first differing frame (each file holds two channels
    one after the other) and the largest difference in dBFS. Returns whether both folders held
    every file at the same length. */
bool compare (const std::filesystem::path& first, const std::filesystem::path& second)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator (first))
        if (entry.path().extension() == ".f32")
            files.push_back (entry.path().filename());
    std::sort (files.begin(), files.end());

    bool complete = true;
    for (const auto& name : files)
    {
        const auto a = read (first / name), b = read (second / name);
        if (a.size() != b.size())
        {
            std::printf ("%-40s lengths differ (%zu, %zu)\n", name.stem().c_str(), a.size(), b.size());
            complete = false;
            continue;
        }
        const auto frames = a.size() / 2;
        std::size_t firstDifference = frames;
        double largest = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            if (std::memcmp (&a[i], &b[i], sizeof (float)) == 0)
                continue;
            firstDifference = std::min (firstDifference, i % frames);
            largest = std::max (largest, std::abs ((double) a[i] - (double) b[i]));
        }
        if (firstDifference == frames)
        {
            std::printf ("%-40s same bits (%zu frames)\n", name.stem().c_str(), frames);
            continue;
        }
        std::printf ("%-40s differ from frame %zu, by at most %.1f dBFS\n", name.stem().c_str(), firstDifference,
                     largest > 0.0 ? 20.0 * std::log10 (largest) : -999.0); // NaN against NaN of other bits: -999
    }
    return complete;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: quellar_compare_bits DIR DIR\n");
        return 2;
    }
    return compare (argv[1], argv[2]) ? 0 : 1;
}
