#pragma once
// filebox lines: "filebox TAG DIR". The box line is the value as CfgGetNth
// gives it, upper-cased, leading blanks removed: "TAG DIR".
#include <string_view>

#include "text/bounded_text.h"

namespace kalvrex {

// Removes the first "-" of the text, wherever it stands.
void RemoveFirstHyphen(Text<100>& text);

// autouue.cfg's marks: each "!" goes and the character after it stays,
// stepped over, so "!!" leaves one "!".
void TreatExclamationMarks(Text<100>& text);

// The box line of a filebox line's value as CfgGetNth gives it.
Text<100> BoxLineOf(std::string_view value);

// The directory that a box line names, ending in a backslash.
Text<100> BoxLineDir(Text<100> box_line);

}  // namespace kalvrex
