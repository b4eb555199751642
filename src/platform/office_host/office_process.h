// Starting the office process the launcher talks to, and watching it while
// it comes up. Plain POSIX, no UNO.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/status.h"

namespace spc::libreoffice {

// The arguments that make an office accept UNO connections on `pipeName`
// without restoring documents, showing a splash screen or opening a start
// centre.
std::vector<std::string> OfficeArguments(const std::string& pipeName);
// The arguments that make a running office close the acceptor that
// OfficeArguments(pipeName) made it open.
std::vector<std::string> WithdrawArguments(const std::string& pipeName);

// Starts `program` (looked up on the PATH when it has no slash) with
// `arguments`, detached in a session of its own with its input and output on
// /dev/null, so that it outlives the launcher. `environment` (NAME=value
// entries) is set over the launcher's own environment for it. Fails with
// kClassNotRegistered when the program cannot be found or run.
Expected<pid_t> StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment = {});

// What became of a started process, without waiting.
enum class ChildState { kRunning, kExitedOk, kFailed };
// Reaps the process when it has ended.
ChildState PollChild(pid_t pid);
// Waits (bounded) until the process has ended and reaps it; false when it
// still runs.
bool WaitChild(pid_t pid, std::chrono::milliseconds timeout);
// Ends an office started by StartDetached: the started process and the
// office's own processes in its session (those whose program lies in the
// office's program folder), not the programs the office started for its
// user. SIGTERM, then SIGKILL for what is still there a moment later; the
// office pipe sockets they had bound and their folders of temporary files
// are removed.
void EndDetached(pid_t pid);

// The office pipe sockets (OSL_PIPE_*) that `processes` have bound.
std::vector<std::string> BoundPipeSockets(const std::vector<pid_t>& processes);

}  // namespace spc::libreoffice
