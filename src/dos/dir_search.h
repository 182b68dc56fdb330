#pragma once
// The directory search for "*.hdr": every kind of entry (files of any
// attribute, subdirectories), the extension in any letter case.
#include <string>
#include <vector>

namespace kalvrex::dos {

// The CP866 names of the matching entries of the current directory, in the
// directory's own order. An entry whose name has no CP866 form is not seen.
// 0 or a DOS error number.
int FindHeaderFiles(std::vector<std::string>* names);

}  // namespace kalvrex::dos
