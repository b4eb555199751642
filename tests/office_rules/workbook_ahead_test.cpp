// The workbook loaded while the user is still in the Open dialog.
#include "platform/office_rules/workbook_ahead.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace spc::office {

// A step as a reader of a failure wants it: "read /home/u/a.xls".
void PrintTo(const WorkbookAhead::Step& step, std::ostream* out) {
  // Indexed by the kind's underlying integer value, so the order of these names has to match the
  // order in which Kind declares those kinds.
  static constexpr const char* kNames[] = {"nothing", "read", "load", "discard"};
  *out << kNames[static_cast<int>(step.kind)];
  // A step with an empty path prints as its kind alone. The u16string is narrowed one code unit at
  // a time, which reads correctly for the ASCII paths of these tests.
  if (!step.path.empty()) *out << ' ' << std::string(step.path.begin(), step.path.end());
}

namespace {

using Kind = WorkbookAhead::Step::Kind;
using Step = WorkbookAhead::Step;

// Candidate takes only an absolute path whose last component ends in .xls, in any letter case,
// with a name before the extension. Relative names, names still being typed, other extensions,
// folders and a bare "/.xls" are refused.
TEST(WorkbookAhead, OnlyAFullPathToAnXlsFileIsACandidate) {
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {u"/home/u/cartes.xls", true},
      {u"/home/u/CARTES.XLS", true},
      {u"/mnt/partage/Cartes S.P.C./ligne 3.Xls", true},
      {u"/a.xls", true},
      {u"", false},
      {u"cartes.xls", false},           // not yet a full path
      {u"/home/u/cartes.xl", false},    // still being typed
      {u"/home/u/cartes.xlsx", false},  // not what the filter lists
      {u"/home/u/cartes.xls.bak", false},
      {u"/home/u/", false},  // a folder
      {u"/home/u/.xls/", false},
      {u"/.xls", false},  // a name that is all extension
  };
  for (const auto& [path, candidate] : cases) {
    // The path is narrowed for the failure message the same way PrintTo does it.
    EXPECT_EQ(WorkbookAhead::Candidate(path), candidate) << std::string(path.begin(), path.end());
  }
}

// A workbook of the launcher's, as its read finds it.
constexpr FileStamp kStamp{.device = 2049, .inode = 5501, .size = 48640, .modifiedNs = 1765000000000000000};
// The read that qualifies: a workbook, encrypted, with the launcher's password, stamped with
// kStamp. The rows below change one field of it at a time.
constexpr FileRead kOurs{.workbook = true, .encrypted = true, .launchersPassword = true, .stamp = kStamp};

// WorthLoading accepts only a read that found a file, saw a workbook encrypted with the launcher's
// password, and gave a size of at most kLargest. kLargest itself passes and kLargest + 1 fails.
TEST(WorkbookAhead, OnlyAWorkbookOfTheLaunchersOwnIsLoadedBeforeItIsChosen) {
  // Copies kOurs, applies one change and wraps the result, so each row differs from the qualifying
  // read by just that change.
  const auto with = [](auto change) {
    FileRead read = kOurs;
    change(read);
    return std::optional<FileRead>(read);
  };
  const std::vector<std::tuple<const char*, std::optional<FileRead>, bool>> cases = {
      {"encrypted with the launcher's password", kOurs, true},
      {"as large as may be", with([](FileRead& r) { r.stamp.size = WorkbookAhead::kLargest; }), true},
      {"no file there", std::nullopt, false},
      {"not encrypted (a colleague's workbook)", with([](FileRead& r) { r.encrypted = r.launchersPassword = false; }),
       false},
      {"encrypted with another password", with([](FileRead& r) { r.launchersPassword = false; }), false},
      {"no BIFF8 workbook (a text file named .xls, an older format)", with([](FileRead& r) {
         // Resetting to a default FileRead clears every flag, and the stamp is put back. This
         // makes the row fail for the file's content alone and not for its size.
         r = FileRead{};
         r.stamp = kStamp;
       }),
       false},
      {"larger than loads in a moment", with([](FileRead& r) { r.stamp.size = WorkbookAhead::kLargest + 1; }), false},
  };
  for (const auto& [what, read, worth] : cases) {
    EXPECT_EQ(WorkbookAhead::WorthLoading(read), worth) << what;
  }
}

// One moment of a run: the dialog names `named` (a tick), or a step reports
// back, or the user chooses; and the step the rule then asks for.
struct Moment {
  // kTick is the dialog reporting what it names. kRead, kLoaded and kDiscarded report back on the
  // step the rule last asked for. kChoose is the user's choice, or the run's end when the path is
  // empty.
  enum class What { kTick, kRead, kLoaded, kDiscarded, kChoose };
  int ms;
  What what;
  std::u16string path;  // what the dialog names, or what is chosen
  // For kRead, true stands for kOurs and false for no file read. For kLoaded and kDiscarded the
  // flag is passed on unchanged as the report.
  bool flag = false;    // the step's report (a read: a workbook of the launcher's)
  // Only kTick and kChoose compare against it. The default, the empty step, means the rule asks
  // for nothing.
  Step expected = {};
  // A choice: the chosen file as the open finds it.
  std::optional<FileStamp> stamp = kStamp;
};
using What = Moment::What;

struct Case {
  const char* what;
  std::vector<Moment> moments;
  // The path WorkbookAhead::loaded() must give after the last moment, or empty when nothing is
  // kept.
  std::u16string loadedAtEnd;
};

// `first`, then `then`.
std::vector<Moment> After(std::vector<Moment> first, const std::vector<Moment>& then) {
  // `first` is taken by value, so each case extends its own copy of a shared prefix such as aLoad
  // and leaves the prefix itself untouched.
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// With a 100 ms settling time, a is named at 0 ms and still named at 100 ms, so that tick asks to
// read a. The read reports kOurs at 110 ms, and the next tick, at 150 ms, asks to load a. Only a
// workbook that is loaded and then chosen with an unchanged stamp is still loaded at the end.
TEST(WorkbookAhead, TheWorkbookTheDialogNamesIsLoadedAheadAndOnlyTheOneChosenIsKept) {
  const std::u16string a = u"/home/u/a.xls";
  const std::u16string b = u"/home/u/b.xls";
  // The dialog names a, which is read, its load under way from 150 ms, and
  // loaded by 300 ms.
  const std::vector<Moment> aLoad = {{0, What::kTick, a},
                                     {100, What::kTick, a, false, {Kind::kRead, a}},
                                     {110, What::kRead, a, true},
                                     {150, What::kTick, a, false, {Kind::kLoad, a}}};
  // aLoad with the load reported successful at 300 ms, the starting point for the rows that go on
  // from a loaded workbook.
  const std::vector<Moment> aLoaded = After(aLoad, {{300, What::kLoaded, a, true}});
  // Same device and inode, but a different size and modification time, so the chosen file no
  // longer matches the one that was read.
  const FileStamp kChanged{kStamp.device, kStamp.inode, kStamp.size + 512, kStamp.modifiedNs + 1};
  // The rows cover several rules. A name must hold for the settling time before it is read. A
  // failed read or a refused load is not retried while the same name stays. A kept workbook
  // survives a later empty choice. At the choice, a step under way for another file is abandoned,
  // while a load or close of the chosen workbook is waited for.
  const std::vector<Case> cases = {
      {"named, settled, read, loaded, chosen: kept",
       {{0, What::kTick, a},
        {50, What::kTick, a},
        {100, What::kTick, a, false, {Kind::kRead, a}},
        {110, What::kRead, a, true},
        {150, What::kTick, a, false, {Kind::kLoad, a}},
        {200, What::kTick, a},
        {300, What::kLoaded, a, true},
        {350, What::kTick, a},
        {400, What::kChoose, a}},
       a},
      {"named for less than the settling time: nothing read",
       {{0, What::kTick, a}, {50, What::kTick, b}, {100, What::kTick, a}, {150, What::kChoose, a}},
       u""},
      {"no candidate (a folder, a name still typed): nothing",
       {{0, What::kTick, u"/home/u"}, {500, What::kTick, u"/home/u/a.xl"}, {1000, What::kTick, u"/home/u/a.xl"}},
       u""},
      {"read: no workbook there; not read again while it stays named, read again once named anew",
       {{0, What::kTick, a},
        {100, What::kTick, a, false, {Kind::kRead, a}},
        {110, What::kRead, a, false},
        {150, What::kTick, a},
        {1000, What::kTick, a},
        {1050, What::kTick, b},
        {1100, What::kTick, a},
        {1200, What::kTick, a, false, {Kind::kRead, a}}},
       u""},
      {"read, but the dialog names another file by then: not loaded",
       {{0, What::kTick, a},
        {100, What::kTick, a, false, {Kind::kRead, a}},
        {120, What::kTick, b},
        {130, What::kRead, a, true},
        {150, What::kTick, b},
        {220, What::kTick, b, false, {Kind::kRead, b}}},
       u""},
      {"the office refused the load: not tried again",
       {{0, What::kTick, a},
        {100, What::kTick, a, false, {Kind::kRead, a}},
        {110, What::kRead, a, true},
        {150, What::kTick, a, false, {Kind::kLoad, a}},
        {300, What::kLoaded, a, false},
        {350, What::kTick, a},
        {2000, What::kTick, a}},
       u""},
      {"loaded, then another file named: the first closed once the second has settled, then the second read",
       After(aLoaded, {{400, What::kTick, b},
                       {450, What::kTick, b},
                       {500, What::kTick, b, false, {Kind::kDiscard, a}},
                       {550, What::kTick, b},
                       {560, What::kDiscarded, a},
                       {600, What::kTick, b, false, {Kind::kRead, b}}}),
       u""},
      {"another launcher is opening the one to close: closed later",
       After(aLoaded, {{400, What::kTick, u""},
                       {500, What::kTick, u"", false, {Kind::kDiscard, a}},
                       {510, What::kDiscarded, a, true},
                       {550, What::kTick, u"", false, {Kind::kDiscard, a}},
                       {560, What::kDiscarded, a, false}}),
       u""},
      {"loaded, another chosen: closed at the choice",
       After(aLoaded, {{320, What::kChoose, b, false, {Kind::kDiscard, a}}, {330, What::kDiscarded, a}}), u""},
      {"loaded, the dialog cancelled: closed at the end",
       After(aLoaded, {{320, What::kChoose, u"", false, {Kind::kDiscard, a}}, {330, What::kDiscarded, a}}), u""},
      {"chosen, but its file changed since it was read: closed, for the open to load it afresh",
       After(aLoaded, {{320,
                        What::kChoose,
                        a,
                        false,
                        {Kind::kDiscard, a},
                        FileStamp{kStamp.device, kStamp.inode, kStamp.size + 512, kStamp.modifiedNs + 1}},
                       {330, What::kDiscarded, a}}),
       u""},
      {"chosen, replaced by another file of the same size and time: closed",
       After(aLoaded, {{320,
                        What::kChoose,
                        a,
                        false,
                        {Kind::kDiscard, a},
                        FileStamp{kStamp.device, kStamp.inode + 1, kStamp.size, kStamp.modifiedNs}},
                       {330, What::kDiscarded, a}}),
       u""},
      {"chosen, its file not known at the open: closed",
       After(aLoaded, {{320, What::kChoose, a, false, {Kind::kDiscard, a}, std::nullopt}, {330, What::kDiscarded, a}}),
       u""},
      {"a file read that the launcher's password does not open: not loaded",
       {{0, What::kTick, a},
        {100, What::kTick, a, false, {Kind::kRead, a}},
        {110, What::kRead, a, false},
        {150, What::kTick, a},
        {400, What::kChoose, a}},
       u""},
      {"kept at the choice: a later choice (the run's end) does not close it",
       After(aLoaded, {{320, What::kChoose, a}, {900, What::kChoose, u""}}), a},
      // At the choice, a step under way for another file holds nothing up;
      // one for the chosen workbook is the open's own.
      {"a load of another file under way at the choice: left to end by itself, what it loads not taken in",
       After(aLoad, {{200, What::kChoose, b, false, {Kind::kAbandon, a}},
                     {300, What::kLoaded, a, true},
                     {320, What::kChoose, b},
                     {400, What::kTick, b}}),
       u""},
      {"the run ends with a load under way: left to end by itself",
       After(aLoad, {{200, What::kChoose, u"", false, {Kind::kAbandon, a}}, {300, What::kLoaded, a, true}}), u""},
      {"the chosen workbook's load under way: waited for, then kept",
       After(aLoad, {{200, What::kChoose, a, false, {Kind::kWait, a}},
                     {300, What::kLoaded, a, true},
                     {310, What::kChoose, a},
                     {900, What::kChoose, u""}}),
       a},
      {"the chosen workbook's load under way, its file changed meanwhile: waited for, then closed",
       After(aLoad, {{200, What::kChoose, a, false, {Kind::kWait, a}, kChanged},
                     {300, What::kLoaded, a, true},
                     {310, What::kChoose, a, false, {Kind::kDiscard, a}, kChanged},
                     {320, What::kDiscarded, a}}),
       u""},
      {"a read under way at the choice, even of the chosen file: given up (the open reads for itself)",
       {{0, What::kTick, a},
        {100, What::kTick, a, false, {Kind::kRead, a}},
        {105, What::kChoose, a, false, {Kind::kAbandon, a}},
        {110, What::kRead, a, true},
        {150, What::kTick, a}},
       u""},
      {"a close of another file under way at the choice: goes on by itself",
       After(aLoaded, {{400, What::kTick, b},
                       {500, What::kTick, b, false, {Kind::kDiscard, a}},
                       {520, What::kChoose, b, false, {Kind::kAbandon, a}},
                       {560, What::kDiscarded, a},
                       {600, What::kTick, b}}),
       u""},
      {"the chosen workbook's close under way: waited for, then loaded afresh by the open",
       After(aLoaded, {{400, What::kTick, b},
                       {500, What::kTick, b, false, {Kind::kDiscard, a}},
                       {520, What::kChoose, a, false, {Kind::kWait, a}},
                       {560, What::kDiscarded, a},
                       {570, What::kChoose, a}}),
       u""},
      {"after the choice, nothing more is read or loaded",
       {{0, What::kTick, a},
        {100, What::kTick, a, false, {Kind::kRead, a}},
        {110, What::kRead, a, true},
        {120, What::kChoose, a},
        {150, What::kTick, a},
        {500, What::kTick, b}},
       u""},
  };
  // Each case gets a fresh WorkbookAhead and a clock starting at zero, so no state carries over
  // from one row to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Settled after 100 ms.
    WorkbookAhead ahead(std::chrono::milliseconds(100));
    const WorkbookAhead::Clock::time_point start{};
    for (const Moment& m : c.moments) {
      SCOPED_TRACE(m.ms);
      // Moments give milliseconds since the start, and these become time points on the rule's own
      // clock.
      const auto now = start + std::chrono::milliseconds(m.ms);
      switch (m.what) {
        case What::kTick:
          // A tick with no expected step must return the empty step, meaning there is nothing to
          // do yet, as in the ticks before the 100 ms mark.
          EXPECT_EQ(ahead.Tick(m.path, now), m.expected);
          break;
        case What::kRead:
          // A successful read always reports kOurs, so a row changes whether the file qualifies
          // only through this flag.
          ahead.Read(m.flag ? std::optional<FileRead>(kOurs) : std::nullopt);
          break;
        case What::kLoaded:
          ahead.Loaded(m.flag);
          break;
        case What::kDiscarded:
          ahead.Discarded(m.flag);
          break;
        case What::kChoose:
          // Choose returns the step the open must take first: the empty step to keep the loaded
          // workbook, or a discard, a wait or an abandon of the step under way.
          EXPECT_EQ(ahead.Choose(m.path, m.stamp), m.expected);
          break;
      }
    }
    // Checked once per case, after every moment: only a workbook kept at the choice may still
    // count as loaded.
    EXPECT_EQ(ahead.loaded(), c.loadedAtEnd);
  }
}

}  // namespace
}  // namespace spc::office
