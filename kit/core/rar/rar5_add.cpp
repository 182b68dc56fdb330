#include "kit/rar/rar5_add.h"

#include <optional>

#include "kit/base/kit_failure.h"
#include "kit/cli/archive_rewrite.h"
#include "kit/names/member_name.h"
#include "kit/rar/rar5_blocks.h"
#include "kit/rar/rar5_format.h"
#include "kit/rar/rar5_writer.h"
#include "kit/rar/rar_member_choice.h"

namespace kalvrex::kit {

namespace {

using namespace rar5;

bool IsService(const Rar5Block& block, std::string_view name) {
  return block.type == kServiceHeader && block.name == name;
}

// The comment belongs to the archive; the quick-open copy of the headers
// and the recovery record are the archive's too, but stale once it changes.
bool IsArchiveService(const Rar5Block& block) {
  return IsService(block, "CMT") || IsService(block, "QO") || IsService(block, "RR");
}

void CheckUpdatable(const FileHandle& file, const Rar5Archive& old) {
  if (old.headers_encrypted) Fail(file.name() + ": its headers are encrypted");
  bool split = false;
  for (const Rar5Block& block : old.blocks) split |= (block.flags & (kSplitBefore | kSplitAfter));
  if ((old.main_flags & kVolume) || split) Fail(file.name() + ": a multi-volume archive");
  if (old.main_flags & kLocked) Fail(file.name() + ": a locked archive");
}

// A replaced member goes with the service blocks that follow it (its
// streams, its access list).
MemberChoice PlanUpdate(const FileHandle& file, const Rar5Archive& old,
                        const std::vector<SourceFile>& sources, bool keep_existing) {
  MemberChoice choice = ChooseMembers(
      file.name(), old.blocks.size(),
      [&](std::size_t i, std::string_view name) {
        return IsRar5File(old.blocks[i]) && IsAskedMember(old.blocks[i].name, name);
      },
      [&](std::size_t i) {
        return old.blocks[i].type == kServiceHeader && !IsArchiveService(old.blocks[i]);
      },
      sources, keep_existing, old.main_flags & kSolid);
  if (choice.to_add.empty()) return choice;
  for (std::size_t i = 0; i < old.blocks.size(); ++i) {
    if (IsService(old.blocks[i], "QO") || IsService(old.blocks[i], "RR")) choice.drop[i] = true;
  }
  return choice;
}

// The old archive up to its main header, that header (rewritten without
// what the change makes stale), and every block kept.
std::vector<ArchivePart> KeptParts(const Rar5Archive& old, const MemberChoice& choice) {
  std::optional<std::string> changed_main;
  if (!choice.to_add.empty() && (old.locator_points || (old.main_flags & kRecoveryRecord))) {
    changed_main = Rar5MainHeader(old.main_header_flags, old.main_flags & ~kRecoveryRecord,
                                  old.main_extra_kept);
  }
  return KeptRarParts(old.main_offset, old.main_size, std::move(changed_main), old.blocks,
                      choice.drop);
}

}  // namespace

void AddToRar5Archive(const FileHandle& file, const AddRequest& request, bool keep_existing) {
  Rar5Archive old = ReadRar5Blocks(file);
  CheckUpdatable(file, old);
  MemberChoice choice = PlanUpdate(file, old, request.sources, keep_existing);
  std::vector<ArchivePart> parts = KeptParts(old, choice);
  RewriteArchive(request.target, file,
                 {.parts = std::move(parts),
                  .to_add = std::move(choice.to_add),
                  .write_member = AppendRar5Member,
                  .end = Rar5ArchiveEnd()});
}

}  // namespace kalvrex::kit
