#include "kit/cli/add_request.h"

#include <iostream>

namespace kalvrex::kit {

std::optional<AddRequest> PrepareAdd(std::string_view archive,
                                     const std::vector<std::string>& names) {
  if (names.empty()) {
    std::cout << "Nothing to add\n";
    return std::nullopt;
  }
  AddRequest request;
  request.sources = OpenFilesToAdd(names);
  request.target = FindArchiveToUpdate(archive);
  return request;
}

void ReportUpdate(const ArchiveTarget& target) {
  std::cout << (target.exists ? "Updating archive " : "Creating archive ") << target.path << '\n';
}

void ReportAdded(std::string_view name) { std::cout << "Adding    " << name << "  OK\n"; }

}  // namespace kalvrex::kit
