/*
 * Takes the named members out one at a time and compares each with what the archive's headers
 * promise. For each name, Expect reads the headers first; its result picks the decoder and is
 * later the measure for the output. ExtractThroughLibarchive hands a failure back as text so that
 * ExtractOne can try unar, and both routes commit their MemberOutput only after the check. A
 * failure at one name stops the run, with the earlier names already committed.
 */
#include "kit/rar/rar_extract.h"

#include <optional>

#include "kit/backends/archive_reader.h"
#include "kit/base/kit_failure.h"
#include "kit/io/archive_target.h"
#include "kit/io/member_extract.h"
#include "kit/io/member_output.h"
#include "kit/names/member_name.h"
#include "kit/rar/rar5_headers.h"
#include "kit/rar/rar_blocks.h"
#include "kit/rar/rar_format.h"
#include "kit/rar/rar_unar_fallback.h"

namespace kalvrex::kit {

namespace {

// What the archive's own headers say the member holds. libarchive (3.6)
// does not check the CRC of stored members, so the kit does.
struct ExpectedBytes {
  // Stays false when no header matched. has_crc and size_known are separate because a RAR 5 header
  // may lack either value; CheckWritten skips a missing one, while the unar route needs both.
  bool found = false;
  bool has_crc = false;
  std::uint32_t crc = 0;
  bool size_known = false;
  std::uint64_t size = 0;
  std::string name;            // as the header stores it
  std::string method_unknown;  // a method libarchive does not decode
};

ExpectedBytes FromRar5(const FileHandle& file, std::string_view asked) {
  for (const Rar5File& entry : ReadRar5Files(file)) {
    if (entry.is_directory || !IsAskedMember(entry.name, asked)) continue;
    return {true, entry.has_crc, entry.crc, entry.size_known, entry.size, entry.name, {}};
  }
  return {};
}

// libarchive decodes RAR 2.9 and later compression only; the methods of
// RAR 1.5 to 2.0 are told apart by the version needed to unpack.
ExpectedBytes FromRar4(const FileHandle& file, std::string_view asked) {
  // With stop_at_damage set, members before a damaged block can still be found. One behind it
  // comes back with found false.
  for (const RarBlock& block : ReadRarBlocks(file, true).blocks) {
    if (!IsRarFile(block) || !IsAskedMember(block.name, asked)) continue;
    ExpectedBytes expected{true, true, block.file_crc, true, block.unpacked_size, block.name, {}};
    // Stored members need no decoder, so their version does not matter. A compressed one with
    // version 20 is reported as "the RAR 2.0 method", one with 15 as "the RAR 1.5 method".
    if (block.method != rar::kMethodStored && block.unpack_version < rar::kFirstNewCompression) {
      expected.method_unknown = "the RAR " + std::to_string(block.unpack_version / 10) + "." +
                                std::to_string(block.unpack_version % 10) + " method";
    }
    return expected;
  }
  return {};
}

ExpectedBytes Expect(const std::string& path, std::string_view asked) {
  FileHandle file = OpenForReading(path);
  std::string start = ReadAt(file, 0, rar::kMarker5.size());
  if (start.starts_with(rar::kMarker5)) return FromRar5(file, asked);
  if (start.starts_with(rar::kMarker)) return FromRar4(file, asked);
  // Neither marker matched: found stays false, and libarchive gets to say what is wrong with the
  // file.
  return {};
}

void CheckWritten(const std::string& path, const std::string& name, const ExpectedBytes& expected,
                  const MemberOutput& out) {
  // With no header there is nothing to compare, so even bytes that libarchive gave without
  // complaint are refused.
  if (!expected.found) Fail(path + ": the header of " + name + " cannot be read to check it");
  bool size_ok = !expected.size_known || out.WrittenSize() == expected.size;
  bool crc_ok = !expected.has_crc || out.WrittenCrc32() == expected.crc;
  if (!size_ok || !crc_ok) Fail(path + ": " + name + " is damaged (CRC or size)");
}

// False, with libarchive's message, where libarchive could not read the
// member's header or data, or what it gave does not match the header.
bool ExtractThroughLibarchive(DirLookup& lookup, const std::string& path, const std::string& asked,
                              bool overwrite, const ExpectedBytes& expected, std::string& failure) {
  // Optional so that the reader can be opened inside the first try and still live for the copy in
  // the second.
  std::optional<ArchiveReader> reader;
  archive_entry* entry = nullptr;
  std::string name;
  try {
    reader.emplace(OpenArchiveReader(path, ReaderFormat::kRar));
    do {
      entry = NextEntry(reader->get(), path);
      if (entry != nullptr) name = EntryName(entry);
    } while (entry != nullptr && !IsAskedMember(name, asked));
  } catch (const KitFailure& error) {
    failure = error.what();
    return false;
  }
  // This check and the next stand between the two try blocks, so a missing member or a non-file
  // ends the command instead of sending it on to unar.
  if (entry == nullptr) DeclineMissingMember(path, asked);
  RefuseNonFile(path, name, entry);
  // On a failed copy or check this output goes out of scope uncommitted, before ExtractThroughUnar
  // makes its own for the same name.
  MemberOutput out(lookup, asked, overwrite);
  try {
    CopyEntryData(reader->get(), entry, path, name, out);
    CheckWritten(path, name, expected, out);
  } catch (const KitFailure& error) {
    failure = error.what();
    return false;
  }
  // Outside the try, so a failed commit is not taken for a decoding failure and retried with unar.
  out.Commit();
  ReportTakenOut(name, out.target());
  return true;
}

void ExtractThroughUnar(DirLookup& lookup, const std::string& path, const std::string& asked,
                        bool overwrite, const ExpectedBytes& expected) {
  if (!expected.has_crc || !expected.size_known) {
    Fail(path + ": the header of " + expected.name + " gives no CRC-32 and size to check");
  }
  MemberOutput out(lookup, asked, overwrite);
  TakeOutWithUnar(path, expected.name, expected.size, expected.crc, out);
  out.Commit();
  ReportTakenOut(expected.name, out.target());
}

// libarchive first; where it cannot decode the member, unar when installed.
void ExtractOne(DirLookup& lookup, const std::string& path, const std::string& asked,
                bool overwrite) {
  ExpectedBytes expected = Expect(path, asked);
  // A known size is checked before either decoder runs.
  if (expected.size_known) CheckMemberSize(path, asked, expected.size);
  std::string failure;
  // The method is known to be beyond libarchive, so it is not tried; the text set here leads the
  // message if unar fails as well.
  if (!expected.method_unknown.empty()) {
    if (!UnarInstalled()) FailCannotDecode("rar", path, expected.name, expected.method_unknown);
    failure = path + ": " + expected.name + " is compressed with " + expected.method_unknown +
              ", which libarchive cannot unpack";
  } else if (ExtractThroughLibarchive(lookup, path, asked, overwrite, expected, failure)) {
    return;
  } else if (!expected.found || !UnarInstalled()) {
    Fail(failure);
  }
  try {
    // Declined passes through unchanged. Other failures are joined to the first one, so the user
    // sees why both decoders gave up.
    ExtractThroughUnar(lookup, path, asked, overwrite, expected);
  } catch (const Declined&) {
    throw;
  } catch (const KitFailure& error) {
    Fail(failure + "; " + error.what());
  }
}

}  // namespace

void ExtractFromRarArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite) {
  std::string path = FindArchiveToRead(lookup, archive);
  CheckMembersNamed(names);
  for (const std::string& asked : names) ExtractOne(lookup, path, asked, overwrite);
}

}  // namespace kalvrex::kit
