#pragma once
// The power-cut model over the fault shim's trace of a run (power_cut_trace.h):
// for every cut of the recorded history (none of the records, the first, the
// first two, ... all of them) it asks what a disk that lost power just there
// could hold, and whether every received file of the inbound is still in it,
// whole in its place or byte for byte inside an archive.
//
// Pessimistic, as a disk may be: bytes written to a file are on the disk
// only once the file was synced after them (fsync or fdatasync; the bytes
// are those the shim copied aside at the sync); a name made, renamed or
// erased in a directory is on the disk once the directory was synced after
// it. Until then each such change may or may not be on the disk, each one
// whole, in any combination (file systems write their directories back in
// their own order): an erase may be there while the rename made before it is
// not. A received file is safe at a cut when in every combination a name of
// its (the file's own, or its archive's, any letter case) holds it.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "sweep_support.h"

namespace kalvrex::sweep {

// One record of the trace: who made the call, and the call's fields.
struct TraceRecord {
  pid_t pid = 0;
  std::string program;
  char kind = 0;                    // W T S C M R U X, as power_cut_trace.h says
  std::vector<std::string> fields;  // after the kind, paths decoded
};

std::vector<TraceRecord> ReadTrace(const fs::path& file);

// A sync as the shim recorded it.
struct SyncCall {
  std::string kind;  // "file" or "dir"
  std::string program;
  std::string path;  // below the work directory ("IN/..."), the kit's scratch names masked
  bool operator==(const SyncCall&) const = default;
};

// A sync that made a received file's archive durable before the run erased
// the file's name (or renamed the new archive over it): the archive's own
// last one, or one of its directory's after the archive got its name.
struct SyncOnTheWay {
  std::string received;
  SyncCall sync;
};

struct CutFindings {
  long processes = 0;
  long records = 0;
  long cuts = 0;                     // cuts checked: records + 1
  long cuts_after_an_erase = 0;      // of them, after a received file lost its name
  long cuts_with_a_loss = 0;         // of them, where a received file may be gone
  std::map<std::string, long> lost;  // received file -> the first cut that may lose it
  std::map<char, long> records_of;   // records by kind
  std::vector<SyncOnTheWay> on_the_way;
  std::vector<SyncCall> dropped;  // the syncs the shim dropped
};

// in: the inbound directory as the host names it (canonical); the inbound as
// laid there before the run; trace: the shim's file.
CutFindings CheckEveryCut(const fs::path& trace, const fs::path& in, const Inbound& inbound);

}  // namespace kalvrex::sweep
