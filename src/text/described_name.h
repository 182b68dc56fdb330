#pragma once
// The part of a described file's name that the checks, the commands, the
// list and the log use. A DOS name has at most 12 characters, and the DOS
// program kept the first 12 of a "File:" value; a Linux sender's name is
// often longer, and cut to 12 it names another file or none.
#include <cstddef>
#include <string_view>

#include "text/bounded_text.h"

namespace kalvrex {

inline constexpr std::size_t kDosNameLength = 12;

// A name from a "File:" value: at most the 100 characters a walk keeps.
using DescribedName = Text<100>;

// More than 12 characters before its trailing blanks: a Linux name.
bool IsLongName(std::string_view name);

// A DOS name: its first 12 characters, blanks and all, exactly as DOS kept
// them. A long name: all of it, without the trailing blanks a "File:" value
// is padded with.
DescribedName UsedName(std::string_view value);

}  // namespace kalvrex
