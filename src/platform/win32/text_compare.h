// The case-insensitive text comparison of the user's locale on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "support/status.h"

namespace spc::win32 {

// Text comparison in the user's locale, ignoring case, kana type and width:
// -1, 0 or 1 as `left` sorts before, equal to or after `right`.
Expected<std::int32_t> TextCompare(const std::u16string& left, const std::u16string& right);

}  // namespace spc::win32
