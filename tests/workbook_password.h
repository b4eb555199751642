// The password the launcher opens its workbooks with, as the tests write it:
// the protected test workbooks are encrypted with it (tools/make_fixtures),
// and the tests look for it in what the launcher passes on.
#pragma once

namespace spc::test_workbook {

inline constexpr char kPassword[] = "pelisvarko!?dimaqu_wfz";
inline constexpr char16_t kPassword16[] = u"pelisvarko!?dimaqu_wfz";
inline constexpr wchar_t kPasswordWide[] = L"pelisvarko!?dimaqu_wfz";

}  // namespace spc::test_workbook
