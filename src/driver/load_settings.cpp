/*
 * Fills the global Settings record from kalvrex.cfg by walking one table whose rows tie a key to a
 * record member, a default and a clean-up. The setup check walks the same rows through
 * SettingRows. HomeDir must be set beforehand, because an empty default is replaced by it.
 */
#include "driver/load_settings.h"

#include <array>

#include "keyfile/keyword_file.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

// Every key of kalvrex.cfg, read in this order. A default is stored as
// written, so "Yes" for Counter leaves the counter off.
const std::array<SettingRow, 11> kSettingRows = {{
    {"Counter", &SettingsRecord::Counter, "Yes", Normalise::kTrim},
    {"DelHdr", &SettingsRecord::DelHdr, "YES", Normalise::kTrim},
    {"FilBBS", &SettingsRecord::FilBBS, "YES", Normalise::kTrim},
    {"OverwriteDIZ", &SettingsRecord::OverwriteDIZ, "NO", Normalise::kTrim},
    {"ARCnoARC", &SettingsRecord::ARCnoARC, "YES", Normalise::kTrim},
    {"MainBox", &SettingsRecord::MainBox, "", Normalise::kTrimDir},
    {"HDRinARC", &SettingsRecord::HDRinARC, "YES", Normalise::kTrim},
    {"From", &SettingsRecord::From, "Пришло из эхи:"_cp, Normalise::kNone},
    {"WriteFr", &SettingsRecord::WriteFr, "YES", Normalise::kTrim},
    {"UseAUUEcfg", &SettingsRecord::UseAUUEcfg, "YES", Normalise::kTrim},
    {"AUUEPath", &SettingsRecord::AUUEPath, "", Normalise::kTrimDir},
}};

}  // namespace

std::span<const SettingRow> SettingRows() { return kSettingRows; }

Text<100> DefaultFor(const SettingRow& row) {
  // HomeDir is read at each call, as its value is not known yet when the table is built.
  return row.default_value.empty() ? Text<100>(HomeDir) : Text<100>(row.default_value);
}

void LoadSettings() {
  for (const SettingRow& row : kSettingRows) {
    Text<100>& value = Settings.*row.value;
    value = CfgGetValue(row.key, "kalvrex.cfg", DefaultFor(row));
    // The clean-up works on the stored text, so defaults pass through it too: an unset MainBox
    // becomes HomeDir, then goes through AddBackslash.
    if (row.normalise != Normalise::kNone) TrimLeft(value);
    if (row.normalise == Normalise::kTrimDir) AddBackslash(value);
  }
}

}  // namespace kalvrex
