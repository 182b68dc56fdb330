#pragma once
// Reading the settings record out of kalvrex.cfg (HomeDir current).

namespace kalvrex {

void LoadSettings();

}  // namespace kalvrex
