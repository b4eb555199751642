// The wildcards of the POSIX directory search: `*` and `?` only, `?` taking
// one whole character of a UTF-8 name.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/posix/dir_search.h"

namespace spc::posix {
namespace {

// One case: `pattern` is matched against `file`, both raw UTF-8 bytes, and `matches` is the
// expected answer; `name` labels the generated test.
struct Row {
  const char* name;
  std::string pattern;
  std::string file;
  bool matches;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class WildcardTest : public ::testing::TestWithParam<Row> {};

TEST_P(WildcardTest, Matches) { EXPECT_EQ(WildcardMatch(GetParam().pattern, GetParam().file), GetParam().matches); }

// Matching is case-sensitive, and a star may take an empty run, even the whole of an empty name.
// In star_backtracks, the first star cannot stop at the first `a` of "cartes-carte.xls", because
// "*e.xls" must still end the name, so later positions have to be tried. Brackets and backslashes
// are plain characters, and an empty pattern matches no non-empty name.
INSTANTIATE_TEST_SUITE_P(
    Patterns, WildcardTest,
    ::testing::Values(
        Row{"exact", "carte.xls", "carte.xls", true}, Row{"exact_differs", "carte.xls", "carte.xlt", false},
        Row{"case_counts", "Carte.xls", "carte.xls", false}, Row{"star_suffix", "*.xls", "carte.xls", true},
        Row{"star_empty_run", "carte*.xls", "carte.xls", true}, Row{"star_alone", "*", "carte.xls", true},
        Row{"star_on_empty_name", "*", "", true}, Row{"stars_in_a_row", "c**e.xls", "carte.xls", true},
        Row{"star_backtracks", "*a*e.xls", "cartes-carte.xls", true},
        Row{"star_no_match", "*.xls", "carte.xlsx", false}, Row{"question_one_letter", "cart?.xls", "carte.xls", true},
        Row{"question_not_zero", "carte?.xls", "carte.xls", false},
        Row{"question_whole_accented_letter", "t?st.xls", "t\xc3\xa9st.xls", true},
        Row{"question_whole_four_byte_character", "?.xls", "\xf0\x9f\x93\x88.xls", true},
        Row{"two_questions_not_one_accent", "t??st.xls", "t\xc3\xa9st.xls", false},
        Row{"star_then_accented_letter", "*\xc3\xa9.xls", "\xc3\xa9t\xc3\xa9.xls", true},
        Row{"brackets_are_plain", "[ab].xls", "[ab].xls", true}, Row{"brackets_no_class", "[ab].xls", "a.xls", false},
        Row{"backslash_is_plain", "a\\*.xls", "a\\b.xls", true}, Row{"empty_pattern", "", "carte.xls", false}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace spc::posix
