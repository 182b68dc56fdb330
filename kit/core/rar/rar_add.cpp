#include "kit/rar/rar_add.h"

#include <optional>

#include "kit/base/byte_order.h"
#include "kit/base/kit_failure.h"
#include "kit/cli/add_request.h"
#include "kit/cli/archive_rewrite.h"
#include "kit/io/source_files.h"
#include "kit/names/member_name.h"
#include "kit/rar/rar5_add.h"
#include "kit/rar/rar_blocks.h"
#include "kit/rar/rar_format.h"
#include "kit/rar/rar_member_choice.h"
#include "kit/rar/rar_writer.h"

namespace kalvrex::kit {

namespace {

using namespace rar;

bool HoldsName(const RarBlock& block, std::string_view name) {
  return IsRarFile(block) && IsAskedMember(block.name, name);
}

void CheckUpdatable(const FileHandle& file, const RarArchive& old) {
  if (old.main_flags & (kVolume | kFirstVolume)) Fail(file.name() + ": a multi-volume archive");
  if (old.main_flags & kLocked) Fail(file.name() + ": a locked archive");
  if (old.main_flags & kHeadersEncrypted) Fail(file.name() + ": its headers are encrypted");
}

// A recovery record or authenticity data would no longer match the archive.
bool IsStaleAfterChange(const RarBlock& block) {
  if (block.type == kAvHead || block.type == kProtectHead || block.type == kSignHead) return true;
  return block.type == kNewSubHead && (block.oem_name == "RR" || block.oem_name == "AV");
}

// Sub-blocks after a file header are its own (its streams, its access list).
MemberChoice PlanUpdate(const FileHandle& file, const RarArchive& old,
                        const std::vector<SourceFile>& sources, bool keep_existing) {
  MemberChoice choice = ChooseMembers(
      file.name(), old.blocks.size(),
      [&](std::size_t i, std::string_view name) { return HoldsName(old.blocks[i], name); },
      [&](std::size_t i) { return old.blocks[i].type == kNewSubHead; }, sources, keep_existing,
      old.main_flags & kSolid);
  if (choice.to_add.empty()) return choice;
  for (std::size_t i = 0; i < old.blocks.size(); ++i) {
    if (IsStaleAfterChange(old.blocks[i])) choice.drop[i] = true;
  }
  return choice;
}

// The old archive up to its main header, that header (its flags cleared of
// what the change makes stale), and every block kept.
std::vector<ArchivePart> KeptParts(const FileHandle& file, const RarArchive& old,
                                   const MemberChoice& choice) {
  std::optional<std::string> changed_main;
  if (!choice.to_add.empty() && (old.main_flags & (kAuthenticity | kProtected))) {
    changed_main = ReadAt(file, old.main_offset, old.main_size);
    SetLe16(*changed_main, 3, old.main_flags & ~(kAuthenticity | kProtected));
    SealRarHeader(*changed_main);
  }
  return KeptRarParts(old.main_offset, old.main_size, std::move(changed_main), old.blocks,
                      choice.drop);
}

}  // namespace

void AddToRarArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names, bool keep_existing) {
  std::optional<AddRequest> request = PrepareAdd(lookup, archive, names);
  if (!request) return;
  const ArchiveTarget& target = request->target;
  ArchiveRewrite rewrite{
      .parts = {}, .to_add = {}, .write_member = AppendRarMember, .end = RarArchiveEnd()};
  FileHandle file;
  if (target.exists) {
    file = OpenForReading(target.path);
    if (ReadAt(file, 0, kMarker5.size()) == kMarker5) {
      AddToRar5Archive(file, *request, keep_existing);
      return;
    }
    RarArchive old = ReadRarBlocks(file);
    CheckUpdatable(file, old);
    MemberChoice choice = PlanUpdate(file, old, request->sources, keep_existing);
    rewrite.parts = KeptParts(file, old, choice);
    rewrite.to_add = std::move(choice.to_add);
  } else {
    rewrite.parts.push_back(RarArchiveStart());
    rewrite.to_add = EveryFile(request->sources);
  }
  RewriteArchive(target, file, rewrite);
}

}  // namespace kalvrex::kit
