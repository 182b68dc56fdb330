#include "kit/rar/rar5_add.h"

#include <iostream>

#include "kit/base/kit_failure.h"
#include "kit/io/replacement_file.h"
#include "kit/names/member_name.h"
#include "kit/rar/rar5_blocks.h"
#include "kit/rar/rar5_format.h"
#include "kit/rar/rar5_writer.h"
#include "kit/rar/rar_member_choice.h"

namespace kalvrex::kit {

namespace {

using namespace rar5;

struct Rar5Plan {
  std::vector<const SourceFile*> to_add;
  std::vector<bool> drop;  // one per block of the old archive
  bool rewrites_main = false;
};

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
void DropMember(const Rar5Archive& old, std::size_t index, Rar5Plan& plan) {
  plan.drop[index] = true;
  for (std::size_t i = index + 1; i < old.blocks.size(); ++i) {
    if (old.blocks[i].type != kServiceHeader || IsArchiveService(old.blocks[i])) break;
    plan.drop[i] = true;
  }
}

Rar5Plan PlanUpdate(const FileHandle& file, const Rar5Archive& old,
                    const std::vector<SourceFile>& sources, bool keep_existing) {
  Rar5Plan plan;
  plan.drop.assign(old.blocks.size(), false);
  MemberChoice choice = ChooseMembers(
      file.name(), old.blocks.size(),
      [&](std::size_t i, std::string_view name) {
        return IsRar5File(old.blocks[i]) && IsAskedMember(old.blocks[i].name, name);
      },
      sources, keep_existing, old.main_flags & kSolid);
  for (std::size_t i : choice.replaced) DropMember(old, i, plan);
  plan.to_add = std::move(choice.to_add);
  if (plan.to_add.empty()) return plan;
  for (std::size_t i = 0; i < old.blocks.size(); ++i) {
    if (IsService(old.blocks[i], "QO") || IsService(old.blocks[i], "RR")) plan.drop[i] = true;
  }
  plan.rewrites_main = old.locator_points || (old.main_flags & kRecoveryRecord);
  return plan;
}

void CopyOldArchive(const FileHandle& file, const Rar5Archive& old, const Rar5Plan& plan,
                    const FileHandle& out) {
  if (plan.rewrites_main) {
    CopyRange(file, 0, old.main_offset, out);
    WriteAll(out, Rar5MainHeader(old.main_header_flags, old.main_flags & ~kRecoveryRecord,
                                 old.main_extra_kept));
  } else {
    CopyRange(file, 0, old.main_offset + old.main_size, out);
  }
  for (std::size_t i = 0; i < old.blocks.size(); ++i) {
    if (!plan.drop[i]) CopyRange(file, old.blocks[i].offset, old.blocks[i].total_size, out);
  }
}

}  // namespace

void AddToRar5Archive(const FileHandle& file, const AddRequest& request, bool keep_existing) {
  Rar5Archive old = ReadRar5Blocks(file);
  CheckUpdatable(file, old);
  Rar5Plan plan = PlanUpdate(file, old, request.sources, keep_existing);
  if (plan.to_add.empty()) {
    std::cout << "Nothing new to add to " << request.target.path << '\n';
    return;
  }
  ReportUpdate(request.target);
  ReplacementFile out(request.target.path, request.target.mode);
  CopyOldArchive(file, old, plan, out.file());
  for (const SourceFile* source : plan.to_add) {
    AppendRar5Member(out.file(), *source);
    ReportAdded(source->name);
  }
  WriteAll(out.file(), Rar5ArchiveEnd());
  out.Commit(true);
}

}  // namespace kalvrex::kit
