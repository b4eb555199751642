// Conversions between the launcher's UTF-16 texts and the UTF-8 of file
// names: every branch of both directions, as tables.
#include "support/utf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace spc {
namespace {

// One row of the encoding table: `ok` says whether ToUtf8 must succeed, and `utf8` is compared
// only then, so the refusing rows leave it empty.
struct ToUtf8Row {
  const char* name;
  std::u16string text;
  bool ok;
  std::string utf8;  // when ok
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing parameter is printed
// as its row name rather than as the bytes of its texts.
void PrintTo(const ToUtf8Row& row, std::ostream* os) { *os << row.name; }

class ToUtf8Test : public ::testing::TestWithParam<ToUtf8Row> {};

TEST_P(ToUtf8Test, EncodesOrRefuses) {
  const Expected<std::string> out = ToUtf8(GetParam().text);
  // Asserted first, so a row whose success differs from the table stops here instead of going on
  // to compare a value or a status it does not describe.
  ASSERT_EQ(out.ok(), GetParam().ok);
  if (out.ok()) {
    EXPECT_EQ(*out, GetParam().utf8);
  } else {
    EXPECT_EQ(out.status().code(), code::kBadFileName);
  }
}

// The passing rows sit on the length boundaries. U+07FF is the largest code point of 11 bits, the
// last to fit two bytes. U+D7FF and U+E000 lie just outside the surrogates D800 to DFFF. U+1F4C8
// and U+10FFFF come in as surrogate pairs and leave as four bytes. Each refusing row holds one
// surrogate without its partner.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToUtf8Test,
    ::testing::Values(ToUtf8Row{"empty", u"", true, ""}, ToUtf8Row{"ascii", u"carte.xls", true, "carte.xls"},
                      ToUtf8Row{"two_bytes", u"\u00e9t\u00e9", true, "\xc3\xa9t\xc3\xa9"},
                      ToUtf8Row{"last_of_two_bytes", u"\u07ff", true, "\xdf\xbf"},
                      ToUtf8Row{"three_bytes", u"\u20ac", true, "\xe2\x82\xac"},
                      ToUtf8Row{"last_below_surrogates", u"\ud7ff", true, "\xed\x9f\xbf"},
                      ToUtf8Row{"first_above_surrogates", u"\ue000", true, "\xee\x80\x80"},
                      ToUtf8Row{"surrogate_pair", u"\U0001F4C8", true, "\xf0\x9f\x93\x88"},
                      ToUtf8Row{"last_code_point", u"\U0010FFFF", true, "\xf4\x8f\xbf\xbf"},
                      ToUtf8Row{"high_surrogate_at_end", std::u16string(u"a") + char16_t(0xD83D), false, ""},
                      ToUtf8Row{"high_surrogate_then_letter", std::u16string{char16_t(0xD83D), u'a'}, false, ""},
                      ToUtf8Row{"two_high_surrogates", std::u16string{char16_t(0xD83D), char16_t(0xD83D)}, false, ""},
                      ToUtf8Row{"lone_low_surrogate", std::u16string{u'a', char16_t(0xDC88)}, false, ""}),
    [](const ::testing::TestParamInfo<ToUtf8Row>& info) { return std::string(info.param.name); });

// Unlike the encoding rows there is no success flag: FromUtf8 returns the text itself and never
// refuses, replacing bytes instead.
struct FromUtf8Row {
  const char* name;
  std::string utf8;
  std::u16string text;
};

void PrintTo(const FromUtf8Row& row, std::ostream* os) { *os << row.name; }

class FromUtf8Test : public ::testing::TestWithParam<FromUtf8Row> {};

TEST_P(FromUtf8Test, DecodesAndReplacesWhatIsNotUtf8) { EXPECT_EQ(FromUtf8(GetParam().utf8), GetParam().text); }

// Overlong forms, an encoded surrogate and a value above U+10FFFF are all expected to be refused
// at their first byte. Each of their continuation bytes then stands alone, so every input byte
// gives one U+FFFD, four for the four-byte rows.
INSTANTIATE_TEST_SUITE_P(
    Bytes, FromUtf8Test,
    ::testing::Values(FromUtf8Row{"empty", "", u""}, FromUtf8Row{"ascii", "carte.xls", u"carte.xls"},
                      FromUtf8Row{"two_bytes", "\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
                      FromUtf8Row{"three_bytes", "\xe2\x82\xac", u"\u20ac"},
                      FromUtf8Row{"four_bytes", "\xf0\x9f\x93\x88", u"\U0001F4C8"},
                      FromUtf8Row{"last_code_point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
                      // Each byte that starts no valid sequence becomes one U+FFFD.
                      FromUtf8Row{"lone_continuation", "a\x80z", u"a\ufffdz"},
                      FromUtf8Row{"invalid_lead", "\xff", u"\ufffd"},
                      FromUtf8Row{"truncated_at_end", "a\xe2\x82", u"a\ufffd\ufffd"},
                      FromUtf8Row{"truncated_by_ascii", "\xc3z", u"\ufffdz"},
                      FromUtf8Row{"overlong_two_bytes", "\xc0\xaf", u"\ufffd\ufffd"},
                      FromUtf8Row{"overlong_three_bytes", "\xe0\x80\xaf", u"\ufffd\ufffd\ufffd"},
                      FromUtf8Row{"overlong_four_bytes", "\xf0\x80\x80\xaf", u"\ufffd\ufffd\ufffd\ufffd"},
                      FromUtf8Row{"encoded_surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
                      FromUtf8Row{"above_last_code_point", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}),
    [](const ::testing::TestParamInfo<FromUtf8Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spc
