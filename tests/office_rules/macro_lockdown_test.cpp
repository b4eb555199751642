// The administrator's lockdown of macros, as the office's settings say it.
#include "platform/office_rules/macro_lockdown.h"

#include <gtest/gtest.h>

#include <vector>

namespace spc::office {
namespace {

using State = Setting::State;

// The table pins down MacrosLockedDown: a disable value of 1 locks macros down with or without a
// lock, a level of 3 does only when it is locked, and an unreadable setting of either kind does;
// absent settings and locked lower levels do not.
TEST(MacroLockdown, MacrosTurnedOffOrLockedAtTheHighestLevelOrUnreadableAreLockedDown) {
  const Setting absent{};
  const Setting unreadable{.state = State::kUnreadable};
  // locked defaults to false, so value(3) stands for a level the user set with no lock on it.
  const auto value = [](int v, bool locked = false) {
    return Setting{.state = State::kValue, .value = v, .locked = locked};
  };
  struct Case {
    const char* what;
    Setting disable;
    Setting level;
    bool lockedDown;
  };
  const std::vector<Case> cases = {
      {"the defaults", value(0), value(2), false},
      {"settings the office does not have", absent, absent, false},
      {"macros turned off", value(1), value(2), true},
      {"macros turned off and locked", value(1, true), value(0), true},
      {"the highest level, locked by the administrator", value(0), value(3, true), true},
      {"the highest level, the user's own choice", value(0), value(3), false},
      {"a high level locked by the administrator: the office asks its user", value(0), value(2, true), false},
      {"the lowest level, locked", value(0, true), value(0, true), false},
      {"macros turned off, unreadable", unreadable, value(0), true},
      {"the security level unreadable", value(0), unreadable, true},
      {"no macros setting, the level unreadable", absent, unreadable, true},
  };
  // c.what names the row in any failure message, since every row runs inside this one test.
  for (const Case& c : cases) {
    EXPECT_EQ(MacrosLockedDown(c.disable, c.level), c.lockedDown) << c.what;
  }
}

}  // namespace
}  // namespace spc::office
