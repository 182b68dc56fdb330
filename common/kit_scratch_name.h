#pragma once
// The names of the kit's scratch: a file or directory made beside its final
// place or in a private spot, named ".<stem>.kit-XXXXXX" with the six
// characters mkstemp and mkdtemp fill in. The kit makes them by this
// template; a run that finds them left by a killed kit program removes
// exactly these, so both sides read the one definition.
#include <string>
#include <string_view>

namespace kalvrex::common {

// ".<stem>.kit-XXXXXX", for mkstemp or mkdtemp to fill in.
std::string KitScratchTemplate(std::string_view stem);

// Whether a directory entry's name is one the template gave: a leading
// ".", a stem of at least one character, ".kit-" and six letters or digits.
bool IsKitScratchName(std::string_view name);

}  // namespace kalvrex::common
