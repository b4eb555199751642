// Whether the office's administrator has turned the workbooks' macros off,
// from the two settings an administrator uses for it: DisableMacrosExecution
// (no document macro runs at all), and the macro security level locked at
// its highest (only macros from locations the administrator trusts run,
// which the user cannot change). Either way the launcher runs none of the
// workbook's macros and tells the user. The settings are read by the office
// backend; this says what they mean, and fails closed: a setting that is
// there but cannot be read counts as locked down.
#pragma once

namespace spc::office {

// One setting as the office's configuration gave it.
struct Setting {
  enum class State {
    kAbsent,      // the office has no such setting (an older or newer one)
    kValue,       // read: `value`, and whether the administrator locked it
    kUnreadable,  // there, perhaps, but it could not be read
  };
  State state = State::kAbsent;
  int value = 0;
  bool locked = false;
};

// The macro security level that lets only macros from trusted locations run.
inline constexpr int kHighestMacroSecurity = 3;

bool MacrosLockedDown(const Setting& disableMacrosExecution, const Setting& macroSecurityLevel);

}  // namespace spc::office
