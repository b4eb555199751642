// The text comparison of the user's locale: case, accents and the empty text.
#include "platform/win32/text_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spc::win32 {
namespace {

TEST(TextCompare, IgnoresCaseAndOrdersTheEmptyTextFirst) {
  struct Case {
    std::u16string left, right;
    std::int32_t expected;
  };
  const std::vector<Case> cases{
      {u"", u"", 0},       {u"a", u"", 1},       {u"", u"a", -1}, {u"C:\\Classeur.XLS", u"c:\\classeur.xls", 0},
      {u"ÉTÉ", u"été", 0}, {u"abc", u"abd", -1}, {u"b", u"A", 1}, {u" ", u"", 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "case " << i);
    const Expected<std::int32_t> result = TextCompare(cases[i].left, cases[i].right);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result, cases[i].expected);
  }
}

}  // namespace
}  // namespace spc::win32
