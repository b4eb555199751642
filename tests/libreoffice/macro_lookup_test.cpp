// Which Basic source declares a procedure, as the search of a workbook's
// modules reads it; no office needed.
#include "platform/libreoffice/macro_lookup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace spc::libreoffice {
namespace {

// One case: a module's whole source and whether the search must find Auto_Open declared in it.
struct Row {
  const char* name;  // the row's name in the test's output
  std::u16string source;
  bool declares;  // whether it declares Auto_Open
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class DeclaresSubTest : public ::testing::TestWithParam<Row> {};

TEST_P(DeclaresSubTest, FindsAutoOpen) { EXPECT_EQ(DeclaresSub(GetParam().source, u"Auto_Open"), GetParam().declares); }

// The accepted rows take keywords and name in any case, CRLF endings, Public or Private Static
// before Sub, tabs and spaces around the name, no parentheses, a trailing comment and a last line
// without a break. The name must match whole, so Auto_Open2 and Auto_Ope fail. A Function, a call
// inside another Sub, a commented-out line, a string literal and an empty source declare nothing.
INSTANTIATE_TEST_SUITE_P(Sources, DeclaresSubTest,
                         ::testing::Values(Row{"plain", u"Sub Auto_Open()\nEnd Sub\n", true},
                                           Row{"other_case", u"sub AUTO_OPEN()\r\nend sub\r\n", true},
                                           Row{"public", u"Public Sub Auto_Open()\n", true},
                                           Row{"private_static", u"Private Static Sub Auto_Open()\n", true},
                                           Row{"indented_with_tabs", u"\t  Sub\tAuto_Open ( )\n", true},
                                           Row{"without_parentheses", u"Sub Auto_Open\n", true},
                                           Row{"comment_after", u"Sub Auto_Open' set up\n", true},
                                           Row{"last_line_without_break", u"Option Explicit\nSub Auto_Open()", true},
                                           Row{"longer_name", u"Sub Auto_Open2()\n", false},
                                           Row{"prefix_of_name", u"Sub Auto_Ope()\n", false},
                                           Row{"function", u"Function Auto_Open()\n", false},
                                           Row{"called_not_declared", u"Sub Main()\n  Auto_Open\nEnd Sub\n", false},
                                           Row{"commented_out", u"' Sub Auto_Open()\n", false},
                                           Row{"in_a_string", u"x = \"Sub Auto_Open()\"\n", false},
                                           Row{"empty", u"", false}),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spc::libreoffice
