#pragma once
// The directories a walk works in: entering one, and remembering those it
// has left for a later run, so one bad directory does not stop the others.
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex {

// Makes dir current and locks it: 0. One that cannot be entered (missing,
// on an unmapped drive, without permission) is reported, logged first, and
// gives 4: the walk goes on without it.
int EnterWalkDir(std::string_view dir);

// The directories a walk has left for a later run, as DOS texts compared
// without regard to the case of their Latin letters.
class LeftDirs {
 public:
  void Add(std::string_view dir);
  bool Holds(std::string_view dir) const;

 private:
  std::vector<std::string> dirs_;
};

}  // namespace kalvrex
