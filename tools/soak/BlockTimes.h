#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace soak
{
/** Block processing times in whole microseconds: a histogram sized once, so recording a time
    never allocates. Times past its end count in its last bin; the worst is kept exactly. */
class BlockTimes
{
public:
    BlockTimes() : counts (maximumBinned + 1, 0) {}

    void record (double microseconds) noexcept
    {
        worst = std::max (worst, microseconds);
        const auto bin = std::min ((std::int64_t) microseconds, (std::int64_t) maximumBinned);
        ++counts[(std::size_t) bin];
        ++total;
    }

    void add (const BlockTimes& other)
    {
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] += other.counts[i];
        total += other.total;
        worst = std::max (worst, other.worst);
    }

    double worstMicroseconds() const noexcept { return worst; }

    /** The median, to the microsecond below it. */
    std::int64_t medianMicroseconds() const noexcept
    {
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < counts.size(); ++i)
            if ((seen += counts[i]) * 2 >= total && total > 0)
                return (std::int64_t) i;
        return 0;
    }

private:
    static constexpr int maximumBinned = 50'000;

    std::vector<std::uint64_t> counts;
    std::uint64_t total = 0;
    double worst = 0.0;
};
} // namespace soak
