#include "platform/win32/text_compare.h"

#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"
#include "platform/win32/windows_api.h"

namespace spc::win32 {

Expected<std::int32_t> TextCompare(const std::u16string& left, const std::u16string& right) {
  // CompareStringW takes explicit lengths, so embedded NULs take part in the
  // comparison. An empty string is passed as a one-character buffer of
  // length 0.
  const std::wstring l = Wide(left), r = Wide(right);
  const int result = ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH,
                                      l.c_str(), static_cast<int>(l.size()), r.c_str(), static_cast<int>(r.size()));
  switch (result) {
    case CSTR_LESS_THAN:
      return -1;
    case CSTR_EQUAL:
      return 0;
    case CSTR_GREATER_THAN:
      return 1;
    default:
      return FromWin32Error(::GetLastError());
  }
}

}  // namespace spc::win32
