#pragma once

#include <ostream>
#include <string>

namespace quellar::test
{
/** Who asked for an allocation made while the hosted plug-in processes. */
struct AllocationCounts
{
    int ours = 0;    // the plug-in's own code (processor, chain, engine), inside the bundle
    int wrapper = 0; // the framework's VST3 wrapper and modules, inside the bundle
    int host = 0;    // the hosting side in this process

    AllocationCounts& operator+= (const AllocationCounts& other)
    {
        ours += other.ours;
        wrapper += other.wrapper;
        host += other.host;
        return *this;
    }
};

inline std::ostream& operator<< (std::ostream& out, const AllocationCounts& c)
{
    return out << "ours " << c.ours << ", wrapper " << c.wrapper << ", host " << c.host;
}

/** Counts every heap allocation and mutex lock made on the calling thread while it lives, and
    tells their origin from the call stack. Call `attachToBundle` once, after the bundle is loaded. */
class CountedAllocations
{
public:
    CountedAllocations();
    ~CountedAllocations();

    AllocationCounts counts() const;
    /** The mutex locks taken meanwhile, by the same origins. */
    AllocationCounts locks() const;

    /** Reads which code of the loaded bundle's shared object is ours. Returns an error, or "". */
    static std::string attachToBundle (const std::string& sharedObjectPath);
};
} // namespace quellar::test
