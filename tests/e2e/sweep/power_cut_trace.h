#pragma once
// The fault shim's record of the power-cut sweep: every call of the program
// and of its children that changes what a power cut could take back (a
// write, a sync, a name made, renamed or erased), one line a call, appended
// to one file by every process. A file synced is copied aside as it then
// is, so the model knows the bytes that reached the disk, however they were
// written (a back end writing through the C library's streams included).
//   KALVREX_FAULT_TRACE=FILE          append the records to FILE; the copies
//                                     go in FILE.synced/
//   KALVREX_FAULT_DROP_SYNC=KIND:WORD every sync of a file (KIND "file") or
//                                     of a directory ("dir") by a process one
//                                     of whose arguments is WORD returns 0
//                                     and syncs nothing
// A record: pid, program, then the call's own fields, separated by tabs:
//   W offset length PATH        bytes written to a file
//   T length PATH               a file cut or grown to length
//   S file|dir CALL kept|dropped COPY PATH
//                               a sync; COPY names the copy of a file synced,
//                               "-" for none
//   C PATH                      a file made (by open or the mk*temp calls)
//   M PATH                      a directory made
//   R FROM TO                   a rename
//   U PATH                      a file's name erased
//   X PATH                      a directory removed
// Paths are absolute, their directories as the host resolves them; a tab, a
// line end or '%' in one is written as %09, %0A, %25.
#include <fcntl.h>
#include <sys/types.h>

#include <climits>

namespace kalvrex::sweep::trace {

// Reads the environment and the process's arguments; from the shim's
// constructor, once a process.
void Start(int argc, char** argv);
bool Tracing();

// A name as the host resolves it, taken before the call changes it.
struct Resolved {
  char path[PATH_MAX + 1] = {};
};
Resolved ResolveAt(int dirfd, const char* path);

// Where a write to fd starts (its position, or its end when appending);
// -1 when fd is no regular file, which is not traced.
off_t WriteStart(int fd);
void Written(int fd, off_t start, ssize_t count);
void Truncated(int fd, off_t length);

// A sync of fd through `call`; gives what the call returned, or 0 when the
// sync is one the sweep drops.
int Sync(int fd, const char* call, int (*sync)(int fd));
// sync_file_range: recorded, never counted as a sync (it keeps no metadata).
void SyncedRange(int fd);

// Whether path names something already; for an open with O_CREAT.
bool ExistsAt(int dirfd, const char* path);
void Created(int fd);
void MadeDirectory(const Resolved& path);
void Renamed(const Resolved& from, const Resolved& to);
void Erased(const Resolved& path, bool directory);

}  // namespace kalvrex::sweep::trace
