#include "kit/rar/rar_add.h"

#include <iostream>

#include "kit/base/byte_order.h"
#include "kit/base/kit_failure.h"
#include "kit/cli/add_request.h"
#include "kit/io/replacement_file.h"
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

struct RarPlan {
  std::vector<const SourceFile*> to_add;
  std::vector<bool> drop;  // one per block of the old archive
  bool changes_main_flags = false;
};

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

// Marks a replaced member for dropping, with the sub-blocks that follow it.
void DropMember(const RarArchive& old, std::size_t index, RarPlan& plan) {
  plan.drop[index] = true;
  for (std::size_t i = index + 1; i < old.blocks.size(); ++i) {
    if (old.blocks[i].type != kNewSubHead) break;
    plan.drop[i] = true;
  }
}

RarPlan PlanUpdate(const FileHandle& file, const RarArchive& old,
                   const std::vector<SourceFile>& sources, bool keep_existing) {
  RarPlan plan;
  plan.drop.assign(old.blocks.size(), false);
  MemberChoice choice = ChooseMembers(
      file.name(), old.blocks.size(),
      [&](std::size_t i, std::string_view name) { return HoldsName(old.blocks[i], name); }, sources,
      keep_existing, old.main_flags & kSolid);
  for (std::size_t i : choice.replaced) DropMember(old, i, plan);
  plan.to_add = std::move(choice.to_add);
  for (std::size_t i = 0; i < old.blocks.size(); ++i) {
    if (!plan.to_add.empty() && IsStaleAfterChange(old.blocks[i])) plan.drop[i] = true;
  }
  plan.changes_main_flags = !plan.to_add.empty() && (old.main_flags & (kAuthenticity | kProtected));
  return plan;
}

void CopyOldArchive(const FileHandle& file, const RarArchive& old, const RarPlan& plan,
                    const FileHandle& out) {
  std::uint64_t main_end = old.main_offset + old.main_size;
  if (plan.changes_main_flags) {
    CopyRange(file, 0, old.main_offset, out);
    std::string main = ReadAt(file, old.main_offset, old.main_size);
    SetLe16(main, 3, old.main_flags & ~(kAuthenticity | kProtected));
    SealRarHeader(main);
    WriteAll(out, main);
  } else {
    CopyRange(file, 0, main_end, out);
  }
  for (std::size_t i = 0; i < old.blocks.size(); ++i) {
    if (!plan.drop[i]) CopyRange(file, old.blocks[i].offset, old.blocks[i].total_size, out);
  }
}

void WriteMembers(const std::vector<const SourceFile*>& to_add, const FileHandle& out) {
  for (const SourceFile* source : to_add) {
    AppendRarMember(out, *source);
    ReportAdded(source->name);
  }
}

}  // namespace

void AddToRarArchive(std::string_view archive, const std::vector<std::string>& names,
                     bool keep_existing) {
  std::optional<AddRequest> request = PrepareAdd(archive, names);
  if (!request) return;
  const std::vector<SourceFile>& sources = request->sources;
  const ArchiveTarget& target = request->target;
  FileHandle file;
  RarArchive old;
  RarPlan plan;
  if (target.exists) {
    file = OpenForReading(target.path);
    if (ReadAt(file, 0, kMarker5.size()) == kMarker5) {
      AddToRar5Archive(file, *request, keep_existing);
      return;
    }
    old = ReadRarBlocks(file);
    CheckUpdatable(file, old);
    plan = PlanUpdate(file, old, sources, keep_existing);
  } else {
    for (const SourceFile& source : sources) plan.to_add.push_back(&source);
  }
  if (plan.to_add.empty()) {
    std::cout << "Nothing new to add to " << target.path << '\n';
    return;
  }
  ReportUpdate(target);
  ReplacementFile out(target.path, target.mode);
  if (target.exists) {
    CopyOldArchive(file, old, plan, out.file());
  } else {
    WriteAll(out.file(), RarArchiveStart());
  }
  WriteMembers(plan.to_add, out.file());
  WriteAll(out.file(), RarArchiveEnd());
  out.Commit(true);
}

}  // namespace kalvrex::kit
