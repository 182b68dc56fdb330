#pragma once
// Packing a described file: a plain file into a new BASE.rar, an archive
// gets file_id.diz and the header added.
#include <optional>
#include <string_view>

#include "platform/file_system.h"
#include "text/bounded_text.h"

namespace kalvrex {

// header: the header file's name (a host name, up to 255 characters) or one
// blank. Of file the part UsedName gives is used (a DOS name's first 12
// characters, a long name whole). False when the file was kept: a plain
// file that no new archive proved to hold, or an archive whose adding
// command failed (logged with its code; the archiver left it as it was).
// Its listing must then not stay, and its header stays for a later run.
// lease: the read lease the walk holds on the file from its check on; a
// writer that opened the file meanwhile keeps it, as still being received
// (logged naming lease->waiting_for; lease->broken set, no exit code owed).
// checked: the file as its check found it; what is packed must still be
// that file, unchanged, when the archive is proved.
struct LeaseAtErase {
  platform::FileHandle lease = platform::kNoFile;
  std::string_view waiting_for;
  bool broken = false;
  std::optional<platform::FileStatus> checked;
};
bool PackWithDescription(Text<100> file, Text<255> header, LeaseAtErase* lease = nullptr);
bool PackHeaderOnly(Text<100> file, Text<255> header, LeaseAtErase* lease = nullptr);

}  // namespace kalvrex
