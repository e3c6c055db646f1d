/*
 * Renders many files by running one child process for each. planJobs pairs every input with an
 * output path and throws on a conflict, so no child starts from a bad plan. renderBatch then keeps
 * up to options.jobs children alive, starts another as each one ends, and gathers the failures for
 * its summary and exit status.
 */
#include "Batch.h"
#include "InterruptCleanup.h"
#include "Messages.h"
#include "OutputTarget.h"

#include <map>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn takes the environment explicitly; passing this one gives children the same variables
// as the parent.
extern char** environ;

namespace
{
struct Job
{
    juce::String input, output;
};

/** Every input with its output, checked before any render starts. */
std::vector<Job> planJobs (const RenderOptions& options)
{
    if (options.outDirectory.existsAsFile())
        throw fileError ("cannot write into", options.outDirectory.getFullPathName(), "it is a file, not a folder");

    std::vector<Job> jobs;
    // Finds two inputs with one file name: a/x.wav and b/x.wav would both become x.wav in the
    // output folder. The same input given twice is refused too.
    std::map<juce::String, juce::String> inputOfOutput;
    for (const auto& input : options.inputs)
    {
        if (input == "-")
            throw UsageError ("--out-dir renders files: standard input ('-') is not one of them");

        const auto output = options.outDirectory.getChildFile (juce::File::createFileWithoutCheckingPath (input).getFileName()).getFullPathName();
        if (inputOfOutput.count (output) > 0)
            throw UsageError (("'" + input + "' and '" + inputOfOutput[output] + "' would both be written to '" + output + "'").toStdString());
        inputOfOutput[output] = input;

        std::optional<OutputTarget> target;
        try
        {
            target = resolveOutput (output);
        }
        catch (const std::exception&)
        {
            // The render of this file reports it; the others go on.
        }
        // Compared with all the inputs, not just its own, since one render could otherwise replace
        // a file that another has yet to read.
        if (target)
            for (const auto& other : options.inputs)
                if (isSameFile (*target, other))
                    throw UsageError (("'" + output + "' is the input file '" + other + "': choose another --out-dir").toStdString());

        jobs.push_back ({ input, output });
    }

    // Made only once the plan holds: a refused batch leaves no empty folder behind.
    if (options.outDirectory.createDirectory().failed())
        throw fileError ("cannot create the folder", options.outDirectory.getFullPathName(), "permission denied or its parent is missing");
    return jobs;
}

// Returns the child's pid, or -1 if it could not be started. The executable is used as a path,
// without a PATH search, and the child inherits the working directory, so relative input names
// still resolve.
pid_t start (const char* executable, const std::vector<std::string>& arguments)
{
    // Holds borrowed pointers into `arguments`, which must stay unchanged until the spawn returns.
    // The list has to end with a null pointer.
    std::vector<char*> argv { const_cast<char*> (executable) };
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    pid_t pid = 0;
    return posix_spawn (&pid, executable, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}
} // namespace

int renderBatch (const RenderOptions& options, const char* executable)
{
    const auto jobs = planJobs (options);

    struct Running
    {
        size_t job;
        int cleanupTicket;
    };
    std::map<pid_t, Running> running;
    juce::StringArray failed;
    // At the top of the loop, next equals finished plus the number of running children. Failed
    // starts count as finished, so progress still reaches the total.
    size_t next = 0, finished = 0;

    while (next < jobs.size() || ! running.empty())
    {
        while (next < jobs.size() && (int) running.size() < options.jobs)
        {
            const auto pid = start (executable, childArguments (options, jobs[next].input, jobs[next].output));
            if (pid < 0)
            {
                printError ("cannot start a render of '" + jobs[next].input + "'");
                failed.add (jobs[next].input);
                ++finished;
            }
            else
                running[pid] = { next, interruptcleanup::rememberChild (pid) };
            ++next;
        }

        // Happens when all the remaining starts failed: there is no child to wait for, and the
        // outer condition then ends the loop.
        if (running.empty())
            continue;

        int status = 0;
        const auto pid = ::waitpid (-1, &status, 0);
        const auto found = running.find (pid);
        // Also covers -1 from a wait cut short by a signal: nothing has changed, so it waits
        // again.
        if (found == running.end())
            continue;

        // Once waited for, the pid may be given to another process, so it must not stay
        // remembered.
        interruptcleanup::forgetChild (found->second.cleanupTicket);
        const auto& job = jobs[found->second.job];
        running.erase (found);
        ++finished;
        // The exit status means something only after a normal exit; a child ended by a signal
        // counts as failed.
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            failed.add (job.input);
        if (! options.quiet)
            std::cerr << "quellar-render: [" << finished << "/" << jobs.size() << "] " << job.input
                      << (failed.contains (job.input) ? " failed" : " done") << std::endl;
    }

    if (failed.isEmpty())
        return 0;
    printError (juce::String (failed.size()) + " of " + juce::String ((int) jobs.size()) + " files failed: " + failed.joinIntoString (", "));
    return 1;
}
