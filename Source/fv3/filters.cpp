#include "filters.hpp"

#include <algorithm>
#include <cstdlib>

namespace fv3
{

void fractalnoise_f::tablebuilder::start (float* table, long size, float e, randomsequence_f& source) noexcept
{
    data = table;
    random = &source;
    n = size;
    level = size;
    index = 0;
    pointsAtLevel = 1;
    done = size < 1;

    if (done)
        return;

    data[0] = 0.0f;
    done = size < 2;

    // Each halving fills the midpoints of the previous step with their neighbours' mean plus a
    // random offset whose scale shrinks by 2^e per step.
    h = static_cast<float> (std::pow (2.0, static_cast<double> (e)));
    m = static_cast<float> (2.0 * e * e + 0.3);
}

void fractalnoise_f::tablebuilder::run (long count) noexcept
{
    // The builder's state in locals: through the members, every store to the table could be a
    // store to them. Each level halves the spacing; a level's last point moves on to the next.
    constexpr float scale = 1.0f / 2147483648.0f; // 2^-31
    long l = level, i = index, points = pointsAtLevel;
    float displacement = m;
    bool complete = done;
    float* const table = data;

    for (long k = 0; k < count && ! complete; ++k)
    {
        const long r = random->next();
        const long left = i * l;
        const long right = left + l < n ? left + l : 0;
        const float mean = 0.5f * (table[left] + table[right]);
        const float value = mean + 2.0f * displacement * static_cast<float> (r - (1L << 30)) * scale;
        table[left + l / 2] = std::clamp (value, -1.0f, 1.0f);

        if (++i < points)
            continue;

        displacement /= h;
        i = 0;

        if (l < 4)
            complete = true;
        else
        {
            l /= 2;
            points = n / l;
        }
    }

    level = l;
    index = i;
    pointsAtLevel = points;
    m = displacement;
    done = complete;
}

void fractalnoise_f::process (float* values, long count) noexcept
{
    // The values come from the current table, which building the next one leaves alone.
    const long n = tables.getsize();
    for (long given = 0; given < count;)
    {
        const long run = std::min (count - given, countdown);
        const float* const from = current + (n - countdown);
        std::copy (from, from + run, values + given);
        builder.run (run);
        given += run;
        countdown -= run;

        if (countdown == 0)
            startnexttable();
    }
}

void fractalnoise_f::makefirsttable() noexcept
{
    const long n = tables.getsize();
    if (n < 1)
        return;

    float* first = tables.getarray()[0];
    std::fill (first, first + n, 0.0f);
    random.reseed (firstSeed);
    builder.start (first, n, roughness, random);
    builder.run (n); // to the end
    afterFirst = random;

    mute();
}

void fractalnoise_f::mute() noexcept
{
    const long n = tables.getsize();
    if (n < 1)
        return;

    float** channels = tables.getarray();
    current = channels[1];
    next = channels[2];
    std::copy (channels[0], channels[0] + n, current);
    random = afterFirst;
    countdown = n;
    startnexttable();
}

void fractalnoise_f::startnexttable() noexcept
{
    const long n = tables.getsize();

    // The table being built in the background becomes current; the next one starts from its
    // content (points a table size does not reach keep their old values, as in one rebuilt in place).
    if (countdown == 0)
    {
        builder.run (n); // what is left of it
        std::swap (current, next);
        countdown = n;
    }

    std::copy (current, current + n, next);
    builder.start (next, n, roughness, random);
}

} // namespace fv3
