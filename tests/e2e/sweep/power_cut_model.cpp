#include "power_cut_model.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace kalvrex::sweep {

namespace {

std::string Decoded(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '%' && i + 2 < field.size()) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      text += field[i];
    }
  }
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The kit's scratch names end in six random characters after ".kit-": a
// sync is known across runs by its program, kind and its path with those
// characters masked.
std::string Masked(std::string path) {
  for (std::size_t at = 0; (at = path.find(".kit-", at)) != std::string::npos; at += 5) {
    path.replace(at + 5, std::min<std::size_t>(6, path.size() - at - 5), "XXXXXX");
  }
  return path;
}

std::string DirOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

using ObjectId = std::size_t;
constexpr ObjectId kNone = static_cast<ObjectId>(-1);

// A file as the model knows it, whatever names it has.
struct Object {
  int received = -1;        // the received file it was before the run, if one
  bool written = false;     // bytes written since its last sync (or ever)
  std::string synced_copy;  // the shim's copy at its last sync; empty: none
  std::optional<SyncCall> last_sync;
  long bound_in_at = -1;  // the record that last gave it a name in the inbound
};

// A change of names in one directory, made at once: a rename within it
// erases one name and gives another, a file made only gives one.
struct NameChange {
  std::optional<std::string> erased;
  std::optional<std::string> given;
  ObjectId object = kNone;
};

using Names = std::map<std::string, ObjectId>;

class CutModel {
 public:
  CutModel(const fs::path& in, const Inbound& inbound) : in_(in.string()), inbound_(inbound) {
    for (const auto& entry : fs::directory_iterator(inbound.made / "IN")) {
      const std::string name = entry.path().filename().string();
      Object object;
      for (std::size_t i = 0; i < inbound.received.size(); ++i) {
        if (inbound.received[i].name == name) object.received = static_cast<int>(i);
      }
      live_[in_][name] = Add(object);
      if (object.received >= 0) original_[object.received] = live_[in_][name];
    }
    durable_[in_] = live_[in_];
  }

  void Apply(const TraceRecord& r, long index) {
    const auto& f = r.fields;
    switch (r.kind) {
      case 'C':
        Give(f.at(0), Add(Object{}), index);
        break;
      case 'W':
      case 'T':
        objects_[Find(f.back(), index)].written = true;
        break;
      case 'S':
        Synced(r, index);
        break;
      case 'R':
        Renamed(f.at(0), f.at(1), index);
        break;
      case 'U':
        Erase(f.at(0));
        break;
      default:  // directories made and removed hold no received file
        break;
    }
  }

  // Whether every combination of the inbound's unsynced name changes keeps
  // received file i; verdict(i, names) tells for one combination.
  template <typename Verdict>
  bool Safe(std::size_t i, Verdict&& verdict) const {
    const Received& r = inbound_.received[i];
    const auto mine = [&](const std::string& name) { return Relevant(r, name); };
    Names start;
    for (const auto& [name, object] : Durable(in_)) {
      if (mine(name)) start[name] = object;
    }
    std::vector<const NameChange*> changes;
    if (const auto it = pending_.find(in_); it != pending_.end()) {
      for (const NameChange& change : it->second) {
        if ((change.erased && mine(*change.erased)) || (change.given && mine(*change.given))) {
          changes.push_back(&change);
        }
      }
    }
    if (changes.size() > 12) throw std::runtime_error("too many unsynced changes for " + r.name);
    for (unsigned long chosen = 0; chosen < (1UL << changes.size()); ++chosen) {
      Names names = start;
      for (std::size_t c = 0; c < changes.size(); ++c) {
        if ((chosen & (1UL << c)) == 0) continue;
        if (changes[c]->erased) names.erase(*changes[c]->erased);
        if (changes[c]->given && mine(*changes[c]->given)) {
          names[*changes[c]->given] = changes[c]->object;
        }
      }
      if (!verdict(i, names)) return false;
    }
    return true;
  }

  // True once the received file's own name no longer holds it in the live tree.
  bool Erased(std::size_t i) const {
    const auto dir = live_.find(in_);
    const auto it = dir->second.find(inbound_.received[i].name);
    return it == dir->second.end() || it->second != original_.at(static_cast<int>(i));
  }

  const Object& object(ObjectId id) const { return objects_.at(id); }
  const std::vector<SyncOnTheWay>& on_the_way() const { return on_the_way_; }
  const std::vector<SyncCall>& dropped() const { return dropped_; }

 private:
  // A path as runs on other work directories would record it.
  std::string Shown(const std::string& path) const {
    const std::string under = DirOf(in_) + "/";
    return Masked(path.starts_with(under) ? path.substr(under.size()) : path);
  }

  static bool Relevant(const Received& r, const std::string& name) {
    const std::string upper = Upper(name);
    return upper == Upper(r.name) || upper == Upper(r.name.substr(0, r.name.find('.')) + ".RAR");
  }

  ObjectId Add(const Object& object) {
    objects_.push_back(object);
    return objects_.size() - 1;
  }

  const Names& Durable(const std::string& dir) const {
    static const Names kNothing;
    const auto it = durable_.find(dir);
    return it == durable_.end() ? kNothing : it->second;
  }

  void Give(const std::string& path, ObjectId object, long index) {
    const std::string dir = DirOf(path), name = NameOf(path);
    live_[dir][name] = object;
    pending_[dir].push_back({std::nullopt, name, object});
    if (dir == in_) objects_[object].bound_in_at = index;
  }

  // A name first seen in a write, a sync or a rename was made by a call the
  // shim does not see (a back end's own stdio): it is made there and then.
  ObjectId Find(const std::string& path, long index) {
    auto& names = live_[DirOf(path)];
    const auto it = names.find(NameOf(path));
    if (it != names.end()) return it->second;
    const ObjectId made = Add(Object{});
    Give(path, made, index);
    return made;
  }

  void Synced(const TraceRecord& r, long index) {
    const std::string& kind = r.fields.at(0);
    const std::string& call = r.fields.at(1);
    const SyncCall sync{kind, r.program, Shown(r.fields.at(4))};
    if (r.fields.at(2) == "dropped") {
      dropped_.push_back(sync);
      return;
    }
    if (call != "fsync" && call != "fdatasync") return;  // sync_file_range keeps no names
    const std::string& path = r.fields.at(4);
    if (kind == "dir") {
      durable_[path] = live_[path];
      pending_[path].clear();
      dir_syncs_[path].emplace_back(index, sync);
      return;
    }
    Object& object = objects_[Find(path, index)];
    object.written = false;
    object.synced_copy = r.fields.at(3);
    object.last_sync = sync;
  }

  void Renamed(const std::string& from, const std::string& to, long index) {
    const ObjectId object = Find(from, index);
    const std::string from_dir = DirOf(from), to_dir = DirOf(to);
    NoteErase(to, object);
    live_[from_dir].erase(NameOf(from));
    live_[to_dir][NameOf(to)] = object;
    if (from_dir == to_dir) {
      pending_[from_dir].push_back({NameOf(from), NameOf(to), object});
    } else {
      pending_[from_dir].push_back({NameOf(from), std::nullopt, kNone});
      pending_[to_dir].push_back({std::nullopt, NameOf(to), object});
    }
    if (to_dir == in_) objects_[object].bound_in_at = index;
  }

  void Erase(const std::string& path) {
    NoteErase(path, kNone);
    live_[DirOf(path)].erase(NameOf(path));
    pending_[DirOf(path)].push_back({NameOf(path), std::nullopt, kNone});
  }

  // A received file's name erased, or taken by a rename: the syncs that
  // made the archive holding it durable first (its own last one, and every
  // sync of the inbound since the archive got its name there).
  void NoteErase(const std::string& path, ObjectId incoming) {
    if (DirOf(path) != in_) return;
    const auto& names = live_[in_];
    const auto here = names.find(NameOf(path));
    if (here == names.end()) return;
    for (const auto& [received, original] : original_) {
      if (here->second != original) continue;
      const Received& r = inbound_.received[static_cast<std::size_t>(received)];
      ObjectId archive = incoming;
      for (const auto& [name, object] : names) {
        if (archive == kNone && object != original && Relevant(r, name)) archive = object;
      }
      if (archive == kNone) continue;
      const Object& holder = objects_[archive];
      if (holder.last_sync) on_the_way_.push_back({r.name, *holder.last_sync});
      if (incoming != kNone) continue;  // a rename over the file is itself the change
      for (const auto& [at, sync] : dir_syncs_[in_]) {
        if (at > holder.bound_in_at) on_the_way_.push_back({r.name, sync});
      }
    }
  }

  std::string in_;
  const Inbound& inbound_;
  std::vector<Object> objects_;
  std::map<int, ObjectId> original_;  // received file -> its object before the run
  std::map<std::string, Names> live_, durable_;
  std::map<std::string, std::vector<NameChange>> pending_;
  std::map<std::string, std::vector<std::pair<long, SyncCall>>> dir_syncs_;
  std::vector<SyncOnTheWay> on_the_way_;
  std::vector<SyncCall> dropped_;
};

// Whether one combination of names keeps received file i: the names and the
// bytes the disk holds for them are laid in a directory of their own and
// looked at with the sweep's own check, which reads the archives back.
class CutVerdicts {
 public:
  CutVerdicts(const fs::path& copies, const Inbound& inbound, const CutModel& model)
      : copies_(copies), inbound_(inbound), model_(model) {}

  bool operator()(std::size_t i, const Names& names) {
    const Received& r = inbound_.received[i];
    std::vector<std::pair<std::string, std::string>> key;  // name -> what the disk holds
    for (const auto& [name, id] : names) key.emplace_back(name, Held(id));
    const std::string lookup = r.name + "\n" + Joined(key);
    if (const auto it = known_.find(lookup); it != known_.end()) return it->second;
    const TempDir cut("kalvrexcut");
    fs::create_directories(cut.path() / "IN");
    for (const auto& [name, held] : key) WriteFile(cut.path() / "IN" / name, Bytes(held));
    const auto faults = Faults(cut.path(), {}, {});
    const bool kept = std::find(faults.begin(), faults.end(), "lost: " + r.name) == faults.end();
    known_[lookup] = kept;
    return kept;
  }

 private:
  // "copy:NAME" for a copy the shim made at a sync, "received:I" for a
  // received file never touched, "" for bytes the disk need not have.
  std::string Held(ObjectId id) const {
    const Object& object = model_.object(id);
    if (object.written) return "";
    if (!object.synced_copy.empty()) return "copy:" + object.synced_copy;
    if (object.received >= 0) return "received:" + std::to_string(object.received);
    return "";
  }

  std::string Bytes(const std::string& held) const {
    if (held.starts_with("copy:")) return ReadFile(copies_ / held.substr(5));
    if (held.starts_with("received:")) {
      return inbound_.received[std::stoul(held.substr(9))].bytes;
    }
    return "";
  }

  static std::string Joined(const std::vector<std::pair<std::string, std::string>>& key) {
    std::string joined;
    for (const auto& [name, held] : key) joined += name + "=" + held + "\n";
    return joined;
  }

  fs::path copies_;
  const Inbound& inbound_;
  const CutModel& model_;
  std::map<std::string, bool> known_;
};

}  // namespace

std::vector<TraceRecord> ReadTrace(const fs::path& file) {
  std::vector<TraceRecord> records;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(Decoded(field));
    if (fields.size() < 4 || fields[2].size() != 1) {
      throw std::runtime_error("not a trace record: " + line);
    }
    TraceRecord record;
    record.pid = static_cast<pid_t>(std::stol(fields[0]));
    record.program = fields[1];
    record.kind = fields[2][0];
    record.fields.assign(fields.begin() + 3, fields.end());
    records.push_back(std::move(record));
  }
  return records;
}

CutFindings CheckEveryCut(const fs::path& trace, const fs::path& in, const Inbound& inbound) {
  const std::vector<TraceRecord> records = ReadTrace(trace);
  CutModel model(in, inbound);
  CutVerdicts verdicts(trace.string() + ".synced", inbound, model);
  CutFindings findings;
  std::set<pid_t> processes;
  for (long cut = 0; cut <= static_cast<long>(records.size()); ++cut) {
    if (cut > 0) {
      const TraceRecord& record = records[static_cast<std::size_t>(cut - 1)];
      model.Apply(record, cut - 1);
      processes.insert(record.pid);
      ++findings.records_of[record.kind];
    }
    bool erased = false, lost = false;
    for (std::size_t i = 0; i < inbound.received.size(); ++i) {
      erased = erased || model.Erased(i);
      if (model.Safe(i, verdicts)) continue;
      lost = true;
      findings.lost.emplace(inbound.received[i].name, cut);
    }
    findings.cuts_after_an_erase += erased;
    findings.cuts_with_a_loss += lost;
  }
  findings.processes = static_cast<long>(processes.size());
  findings.records = static_cast<long>(records.size());
  findings.cuts = findings.records + 1;
  findings.on_the_way = model.on_the_way();
  findings.dropped = model.dropped();
  return findings;
}

}  // namespace kalvrex::sweep
