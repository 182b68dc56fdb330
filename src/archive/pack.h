#pragma once
// Packing a described file: a plain file into a new BASE.rar, an archive
// gets file_id.diz and the header added.
#include <string_view>

#include "platform/file_system.h"
#include "text/bounded_text.h"

namespace kalvrex {

// header: the header file's name (a host name, up to 255 characters) or one
// blank. Of file the part UsedName gives is used (a DOS name's first 12
// characters, a long name whole). False when a plain
// file was kept because no new archive proved to hold it: its listing and
// its header must then not stay either.
// lease: the read lease the walk holds on the file from its check on; a
// writer that opened the file meanwhile keeps it, as still being received
// (logged naming lease->waiting_for; lease->broken set, no exit code owed).
struct LeaseAtErase {
  platform::FileHandle lease = platform::kNoFile;
  std::string_view waiting_for;
  bool broken = false;
};
bool PackWithDescription(Text<100> file, Text<255> header, LeaseAtErase* lease = nullptr);
bool PackHeaderOnly(Text<100> file, Text<255> header, LeaseAtErase* lease = nullptr);

}  // namespace kalvrex
