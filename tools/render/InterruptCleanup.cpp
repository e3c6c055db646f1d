/*
 * Keeps fixed tables of temporary paths and child process IDs for the SIGINT and SIGTERM handler
 * to walk before it ends the process. Normal code claims a slot, receives its index as a ticket
 * and returns the ticket to free it. The two sides share nothing but these tables, whose slots
 * change hands through atomics.
 */
#include "InterruptCleanup.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
// Fixed storage: a signal handler may neither allocate nor take a lock.
struct PathSlot
{
    std::atomic<int> state { 0 }; // free, claimed (being filled) or live
    char path[PATH_MAX] {};
};

enum SlotState
{
    freeSlot = 0,
    claimedSlot = 1,
    liveSlot = 2
};

std::array<PathSlot, 64> paths;
std::array<std::atomic<pid_t>, 256> children {};

extern "C" void removeAndExit (int signalNumber)
{
    // Zero marks an empty slot and must be skipped, since kill with pid 0 would signal the whole
    // process group.
    for (auto& child : children)
        if (const auto pid = child.load(); pid > 0)
            kill (pid, signalNumber);

    for (auto& slot : paths)
        if (slot.state.load() == liveSlot)
            unlink (slot.path);

    // Skips destructors and exit handlers, which must not run inside a signal handler; SIGINT (2)
    // gives status 130.
    _exit (128 + signalNumber);
}
} // namespace

namespace interruptcleanup
{
void install()
{
    struct sigaction action {};
    action.sa_handler = removeAndExit;
    sigemptyset (&action.sa_mask);
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

int remember (const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;

    for (size_t i = 0; i < paths.size(); ++i)
    {
        // Reset on each pass, because a failed exchange overwrites it with the slot's actual
        // state.
        auto expected = (int) freeSlot;
        if (paths[i].state.compare_exchange_strong (expected, claimedSlot))
        {
            std::memcpy (paths[i].path, path.c_str(), path.size() + 1);
            // Going live only after the copy keeps the handler from unlinking a half-written path.
            paths[i].state.store (liveSlot);
            return (int) i;
        }
    }
    return -1;
}

void forget (int ticket)
{
    if (ticket >= 0)
        paths[(size_t) ticket].state.store (freeSlot);
}

int rememberChild (pid_t pid)
{
    for (size_t i = 0; i < children.size(); ++i)
    {
        pid_t expected = 0;
        if (children[i].compare_exchange_strong (expected, pid))
            return (int) i;
    }
    return -1;
}

void forgetChild (int ticket)
{
    if (ticket >= 0)
        children[(size_t) ticket].store (0);
}
} // namespace interruptcleanup
