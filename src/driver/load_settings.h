#pragma once
// Reading the settings record out of kalvrex.cfg (HomeDir current).
#include <span>
#include <string_view>

#include "run/settings.h"
#include "text/bounded_text.h"

namespace kalvrex {

enum class Normalise { kNone, kTrim, kTrimDir };

struct SettingRow {
  std::string_view key;
  Text<100> SettingsRecord::*value;
  std::string_view default_value;  // empty: HomeDir
  Normalise normalise;
};

// Every key of kalvrex.cfg in the order it is read, with its default.
std::span<const SettingRow> SettingRows();

// The rows whose value is a YES/NO switch (the trimmed ones).
inline bool IsFlagRow(const SettingRow& row) { return row.normalise == Normalise::kTrim; }

// The default a row stands for in this home (HomeDir for the directories).
Text<100> DefaultFor(const SettingRow& row);

void LoadSettings();

}  // namespace kalvrex
