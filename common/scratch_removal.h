#pragma once
// Removing a piece of scratch: a regular file, or a directory with all it
// holds, never following a symbolic link. Only system calls that a signal
// handler may make (lstat, open, getdents64, unlink, rmdir, close) and no
// allocation, so the same removal serves the normal end of a program's
// work, a program ended by a signal, and a later run clearing what a killed
// one left.
namespace kalvrex::common {

// Removes path when it is a regular file or a directory, whatever the
// read-only bits: a link inside a directory goes itself (its target
// stays), a directory inside goes with what it holds. A path that is a
// link, or neither a file nor a directory, is left alone (ELOOP). 0, or
// the errno of what could not be removed.
int RemoveScratchPath(const char* path);

}  // namespace kalvrex::common
