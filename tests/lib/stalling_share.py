#!/usr/bin/python3
"""A folder seen through FUSE as a slow network share: the first read of one
file waits a given time before it is answered, as a share does while its
server wakes or its link reconnects; everything else passes straight
through.

    stalling_share.py [--stat] SOURCE MOUNTPOINT FILE SECONDS [COMMAND]

Runs in the foreground until it is unmounted (fusermount -u MOUNTPOINT) or
ended. FILE is the name of the file under SOURCE whose first read stalls;
with COMMAND, the first read made by a process (or thread) of that name
(as /proc/PID/comm gives it, soffice.bin for the office). With --stat, the
first look at the file's attributes (a stat, the test of its presence)
stalls instead; the kernel then keeps no attributes, so that every look
reaches the share. Each stall, as it begins, is told on the standard output
("stall").
"""

import errno
import os
import sys
import threading
import time

try:
    # Debian's name for fusepy, beside python3-fuse's module "fuse".
    from fusepy import FUSE, FuseOSError, Operations, fuse_get_context
except ImportError:
    from fuse import FUSE, FuseOSError, Operations, fuse_get_context


class StallingShare(Operations):
    def __init__(self, source, stalled, seconds, command, stat):
        self.source = source
        self.stat = stat
        self.command = command
        self.stalled = "/" + stalled.lstrip("/")
        self.seconds = seconds
        self.guard = threading.Lock()
        self.done = False

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def _stall(self, path):
        with self.guard:
            stall = path == self.stalled and not self.done and self._by_command()
            self.done = self.done or stall
        if stall:
            print("stall", flush=True)
            time.sleep(self.seconds)

    def getattr(self, path, fh=None):
        if self.stat:
            self._stall(path)
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        return {key: getattr(st, key) for key in (
            "st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size", "st_uid")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_RDWR | os.O_CREAT | os.O_TRUNC, mode)

    def read(self, path, size, offset, fh):
        if not self.stat:
            self._stall(path)
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def _by_command(self):
        if not self.command:
            return True
        _, _, pid = fuse_get_context()
        try:
            with open("/proc/%d/comm" % pid) as comm:
                return comm.read().strip() == self.command
        except OSError:
            return False

    def write(self, path, data, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return os.write(fh, data)

    def truncate(self, path, length, fh=None):
        with open(self._path(path), "r+") as f:
            f.truncate(length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def fsync(self, path, datasync, fh):
        return 0

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._path(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
            "f_frsize", "f_namemax")}


def main():
    args = sys.argv[1:]
    stat = args[:1] == ["--stat"]
    if stat:
        args = args[1:]
    if len(args) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    source, mountpoint, stalled, seconds = args[:4]
    command = args[4] if len(args) == 5 else ""
    # Direct I/O: every read of the file reaches this process, none is
    # answered from the kernel's cache; with --stat, no attributes or names
    # are kept either.
    timeouts = {"attr_timeout": 0, "entry_timeout": 0} if stat else {}
    FUSE(StallingShare(os.path.abspath(source), stalled, float(seconds), command, stat), mountpoint,
         foreground=True, nothreads=False, direct_io=True, **timeouts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
