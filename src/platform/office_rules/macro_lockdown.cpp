#include "platform/office_rules/macro_lockdown.h"

namespace spc::office {

bool MacrosLockedDown(const Setting& disableMacrosExecution, const Setting& macroSecurityLevel) {
  using State = Setting::State;
  if (disableMacrosExecution.state == State::kUnreadable || macroSecurityLevel.state == State::kUnreadable) return true;
  if (disableMacrosExecution.state == State::kValue && disableMacrosExecution.value != 0) return true;
  // A level the user may still lower is the user's choice, not a lockdown:
  // the office itself asks them about a workbook's macros then.
  return macroSecurityLevel.state == State::kValue && macroSecurityLevel.locked &&
         macroSecurityLevel.value >= kHighestMacroSecurity;
}

}  // namespace spc::office
