// Replaces the C library's allocation functions and pthread_mutex_lock for this test program: every
// allocation and lock made on a counting thread is traced back through its call stack. Frames
// inside the bundle's functions of our own make it ours; other frames inside the bundle make it
// the wrapper's; none, the host's.
#include "AllocationOrigin.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);

namespace
{
struct AddressRange
{
    std::uintptr_t begin = 0, end = 0;
};

struct BundleCode
{
    AddressRange mapped;              // the shared object's executable segments
    std::vector<AddressRange> ours;   // our functions in it, sorted by address
};

BundleCode bundle;

// Plain integers: thread-locals that need no constructor, so touching them never allocates.
thread_local bool counting = false;
thread_local bool tracing = false;
enum Origin
{
    ours,
    wrapper,
    host,
    numOrigins
};
thread_local int allocationsBy[numOrigins] {};
thread_local int locksBy[numOrigins] {};

// Our namespaces and classes as they appear in mangled names (length-prefixed, so no word of
// another name matches by accident).
constexpr const char* ourNames[] { "QuellarRoom",  "3fv3",          "7quellar",       "11SignalChain",
                                   "5CutEQ",       "5AirEQ",        "12AnalogWarmth", "11FocusDucker",
                                   "13ChainHandOver", "18DeferredPresetLoad" };

bool isOurs (std::uintptr_t address)
{
    auto after = std::upper_bound (bundle.ours.begin(), bundle.ours.end(), address,
                                   [] (std::uintptr_t a, const AddressRange& r) { return a < r.begin; });
    return after != bundle.ours.begin() && address < std::prev (after)->end;
}

/** Where the calling code lives: ours, the bundle's other code (the wrapper's), or the host's. */
Origin originOfCaller()
{
    void* frames[64];
    const auto depth = backtrace (frames, 64);
    bool inBundle = false;

    for (int i = 0; i < depth; ++i)
    {
        const auto address = reinterpret_cast<std::uintptr_t> (frames[i]) - 1; // inside the call
        if (address < bundle.mapped.begin || address >= bundle.mapped.end)
            continue;
        inBundle = true;
        if (isOurs (address))
            return ours;
    }
    return inBundle ? wrapper : host;
}

/** QUELLAR_PRINT_ALLOCATION_STACKS=1 prints each frame's file and offset, for
    `addr2line -f -C -e FILE OFFSET` to name the function. */
void printStack()
{
    void* frames[32];
    const auto depth = backtrace (frames, 32);
    for (int i = 0; i < depth; ++i)
    {
        Dl_info where {};
        if (dladdr (frames[i], &where) != 0 && where.dli_fname != nullptr)
            std::fprintf (stderr, "  %s 0x%zx\n", where.dli_fname,
                          (std::size_t) (reinterpret_cast<std::uintptr_t> (frames[i]) - reinterpret_cast<std::uintptr_t> (where.dli_fbase)));
    }
    std::fprintf (stderr, "--\n");
}

/** Counts a call made on a counting thread by its origin; `stackWanted` prints the stack of one
    inside the bundle. */
void record (int (&countsBy)[numOrigins], bool stackWanted)
{
    if (! counting || tracing)
        return;

    tracing = true;
    const auto origin = originOfCaller();
    ++countsBy[origin];
    if (stackWanted && origin != host)
        printStack();
    tracing = false;
}

void recordAllocation()
{
    static const bool printStacks = std::getenv ("QUELLAR_PRINT_ALLOCATION_STACKS") != nullptr;
    record (allocationsBy, printStacks);
}

void recordLock() { record (locksBy, false); }

bool hasOurName (const char* mangled)
{
    return std::any_of (std::begin (ourNames), std::end (ourNames),
                        [mangled] (const char* name) { return std::strstr (mangled, name) != nullptr; });
}

struct LoadedObject
{
    std::string fileName;
    std::uintptr_t base = 0;
    AddressRange code;
    bool found = false;
};

int findLoadedObject (dl_phdr_info* info, std::size_t, void* data)
{
    // The whole file name: the VST3's is the end of the LV2's ("lib" + the same name).
    auto& wanted = *static_cast<LoadedObject*> (data);
    const std::string loaded = info->dlpi_name == nullptr ? "" : info->dlpi_name;
    const auto ending = "/" + wanted.fileName;
    if (loaded.size() < ending.size() || loaded.compare (loaded.size() - ending.size(), ending.size(), ending) != 0)
        return 0;

    wanted.base = info->dlpi_addr;
    wanted.code = { UINTPTR_MAX, 0 };
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_X) == 0)
            continue;
        wanted.code.begin = std::min (wanted.code.begin, info->dlpi_addr + segment.p_vaddr);
        wanted.code.end = std::max (wanted.code.end, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
    }
    wanted.found = true;
    return 1;
}

template <typename T>
bool readAt (const std::vector<char>& image, std::size_t offset, T& value)
{
    if (offset > image.size() || image.size() - offset < sizeof (T))
        return false;
    std::memcpy (&value, image.data() + offset, sizeof (T));
    return true;
}

/** Our functions in the shared object's full symbol table, at their loaded addresses. */
std::string readOurFunctions (const std::string& path, std::uintptr_t base, std::vector<AddressRange>& ours)
{
    std::ifstream file (path, std::ios::binary);
    const std::vector<char> image ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    Elf64_Ehdr header {};
    if (! readAt (image, 0, header) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64)
        return path + " is not a 64-bit ELF shared object";

    const auto section = [&] (std::size_t index, Elf64_Shdr& s)
    { return readAt (image, header.e_shoff + index * header.e_shentsize, s); };

    for (std::size_t i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr symbols {}, names {};
        if (! section (i, symbols) || symbols.sh_type != SHT_SYMTAB || ! section (symbols.sh_link, names))
            continue;

        for (std::size_t offset = symbols.sh_offset; offset + sizeof (Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
             offset += sizeof (Elf64_Sym))
        {
            Elf64_Sym symbol {};
            if (! readAt (image, offset, symbol) || ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_size == 0
                || symbol.st_name >= names.sh_size)
                continue;
            if (hasOurName (image.data() + names.sh_offset + symbol.st_name))
                ours.push_back ({ base + symbol.st_value, base + symbol.st_value + symbol.st_size });
        }
    }

    if (ours.empty())
        return path + " has no symbol table naming our functions (was it stripped?)";

    std::sort (ours.begin(), ours.end(), [] (const AddressRange& a, const AddressRange& b) { return a.begin < b.begin; });
    return {};
}
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto realLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    recordLock();
    return realLock (mutex);
}

extern "C" void* malloc (std::size_t size)
{
    recordAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    recordAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, std::size_t size)
{
    recordAllocation();
    return __libc_realloc (pointer, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    recordAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    recordAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

namespace quellar::test
{
CountedAllocations::CountedAllocations()
{
    std::fill (std::begin (allocationsBy), std::end (allocationsBy), 0);
    std::fill (std::begin (locksBy), std::end (locksBy), 0);
    counting = true;
}

CountedAllocations::~CountedAllocations() { counting = false; }

AllocationCounts CountedAllocations::counts() const { return { allocationsBy[ours], allocationsBy[wrapper], allocationsBy[host] }; }

AllocationCounts CountedAllocations::locks() const { return { locksBy[ours], locksBy[wrapper], locksBy[host] }; }

std::string CountedAllocations::attachToBundle (const std::string& sharedObjectPath)
{
    LoadedObject object;
    object.fileName = sharedObjectPath.substr (sharedObjectPath.find_last_of ('/') + 1);
    dl_iterate_phdr (findLoadedObject, &object);
    if (! object.found)
        return sharedObjectPath + " is not loaded";

    std::vector<AddressRange> ours;
    if (auto error = readOurFunctions (sharedObjectPath, object.base, ours); ! error.empty())
        return error;

    bundle.mapped = object.code;
    bundle.ours = std::move (ours);

    // The first trace loads the unwinder, which allocates: done here, outside any count.
    void* frames[4];
    backtrace (frames, 4);
    return {};
}
} // namespace quellar::test
