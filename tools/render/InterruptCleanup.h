#pragma once

#include <string>
#include <sys/types.h>

/** What SIGINT and SIGTERM leave behind: nothing. The handlers remove every temporary file still
    being written and pass the signal on to running child renders, then end the tool with the
    shell's status for that signal (128 + its number). */
namespace interruptcleanup
{
/** Installs the handlers; call once, before any temporary file exists. */
void install();

/** Marks `path` for removal on a signal until `forget` is called with the returned ticket. */
int remember (const std::string& path);
void forget (int ticket);

/** Marks a child process to receive the same signal, until `forgetChild`. */
int rememberChild (pid_t pid);
void forgetChild (int ticket);
} // namespace interruptcleanup
