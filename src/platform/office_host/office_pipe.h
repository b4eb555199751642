// The named pipe through which the launcher reaches the user's office: its
// name, the socket the office's runtime binds for it, and whether that socket
// may be trusted. Plain POSIX, no UNO.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace spc::libreoffice {

// The name of the pipe of the user's office: one per user and office profile,
// so that two users, or two profiles of one user (HOME pointing elsewhere),
// never share an office.
std::string DefaultPipeName();

// A name for this run alone, which nobody can know in advance.
std::string UnpredictablePipeName();

// The socket behind a pipe name, as the office's runtime makes it for the
// current user: /tmp/OSL_PIPE_<uid>_<name>, or under /var/tmp when /tmp
// cannot be written.
std::string PipeSocketPath(const std::string& name);

enum class PipeState {
  kAbsent,   // nothing at the socket's path: no office listens there yet
  kOwn,      // a socket owned by the current user
  kForeign,  // anything else: another user's socket, a link, a file
};

// What stands at the pipe's socket path, without following a link. Only a
// socket of the user's own that nobody else may write to (connect through)
// may be connected to: whoever owns the socket receives the workbook's path
// and the key derived from its password, and whoever can connect to it
// drives the user's office, whose macros run as the user. A socket that
// others, or a group with other members, may write to counts as foreign.
PipeState CheckPipe(const std::string& name);

// The umask to start an office with, given the launcher's own: the socket the
// office binds for its pipe takes it, and must be writable by the user alone
// (see CheckPipe). Only the write bits the pipe needs are added, so that the
// files the user saves from that office keep the permissions they always
// had as far as possible.
mode_t PipeUmask(mode_t umask);

// Whether a socket that a process with umask `umask` and effective group
// `group` binds would be the user's alone (CheckPipe's kOwn): what an office
// that already runs would make of a pipe handed over to it.
bool PipeWouldBeOwn(mode_t umask, gid_t group);

// The user's office that already runs on the profile of `home`: the process
// of the user's listening on the office's own pipe for its later starts
// (OSL_PIPE_<uid>_SingleOfficeIPC_*) whose HOME is `home` and that names no
// other profile. Nothing when there is none.
std::optional<pid_t> RunningOfficeOf(const std::string& home);

// The umask and the effective group of a process of the user's, from /proc.
struct Credentials {
  mode_t umask = 0;
  gid_t group = 0;
};
std::optional<Credentials> CredentialsOf(pid_t pid);

}  // namespace spc::libreoffice
