#pragma once
// The program-wide values: the settings record and the values the driver
// sets before any work begins, only read after.
#include <cstdint>

#include "text/bounded_text.h"

namespace kalvrex {

// One value per key of kalvrex.cfg. Values read from the file are
// upper-cased in their Latin letters; defaults are stored as written.
struct SettingsRecord {
  Text<100> Counter;
  Text<100> DelHdr;
  Text<100> FilBBS;
  Text<100> OverwriteDIZ;
  Text<100> ARCnoARC;
  Text<100> MainBox;
  Text<100> HDRinARC;
  Text<100> From;
  Text<100> WriteFr;
  Text<100> UseAUUEcfg;
  Text<100> AUUEPath;
};

inline SettingsRecord Settings;
inline Text<255> HomeDir;  // ends in a backslash (or '/')
inline Text<100> OutDir;   // empty unless UseAUUEcfg is "YES"
inline std::int16_t BoxCount = 0;
// The saved-headers file of this run, as named (whole, not cut to 8.3);
// empty when none.
inline Text<255> SavedHeadersName;
// Every log line also goes to the system log (KALVREX_SYSLOG=1 at start).
inline bool SystemLogOn = false;

// Flags compare exactly, case-sensitive: "Yes" is not "YES".
inline bool IsYes(const Text<100>& flag) { return flag == "YES"; }
inline bool IsNo(const Text<100>& flag) { return flag == "NO"; }

}  // namespace kalvrex
