// The password the launcher opens its workbooks with, as the tests write it:
// the protected test workbooks are encrypted with it (tools/make_fixtures),
// and the tests look for it in what the launcher passes on.
#pragma once

// Written once; the shell and Python tests read it from this line.
#define SPC_TEST_WORKBOOK_PASSWORD "pelisvarko!?dimaqu_wfz"

namespace spc::test_workbook {

inline constexpr char kPassword[] = SPC_TEST_WORKBOOK_PASSWORD;
inline constexpr char16_t kPassword16[] = u"" SPC_TEST_WORKBOOK_PASSWORD;
inline constexpr wchar_t kPasswordWide[] = L"" SPC_TEST_WORKBOOK_PASSWORD;

}  // namespace spc::test_workbook
