// The Open dialog as the user meets it: its title, its single filter, its
// Help button, a cancel, a choice, and the refusal of a name that does not
// exist. A second thread plays the user while Show runs its modal loop.
#include "platform/win32/open_dialog.h"

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "launcher/form3.h"
#include "temp_folder.h"
#include "window_search.h"

namespace spc::win32 {
namespace {

using namespace testing;
namespace fs = std::filesystem;

const std::wstring kTitle = L"Maîtrise du procédé : cartes S.P.C. ...";

TEST(FilterPairs, SplitsAtEveryBarAndEndsWithTwoNuls) {
  EXPECT_EQ(FilterPairs(u"Fichiers Excel (*.xls)|*.xls"), std::wstring(L"Fichiers Excel (*.xls)\0*.xls\0\0", 30));
  EXPECT_EQ(FilterPairs(u"A|*.a|B|*.b;*.c"), std::wstring(L"A\0*.a\0B\0*.b;*.c\0\0", 17));
  EXPECT_EQ(FilterPairs(u""), std::wstring(L"\0\0", 2));
}

// The file name box: a combo box in the Explorer-style dialog, an edit box
// in the old style.
HWND FileNameBox(HWND dialog) {
  HWND box = ::GetDlgItem(dialog, cmb13);
  return box ? box : ::GetDlgItem(dialog, edt1);
}

class OpenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty()) << "no temporary folder";
    std::ofstream(folder_ / L"Cartes été.xls") << "x";
  }
  void TearDown() override {
    // The dialog makes the folder it was in the current one: out of it, so
    // that it can be removed.
    ::SetCurrentDirectoryW(fs::temp_directory_path().c_str());
  }

  // Shows the dialog with the launcher's settings while `user` plays the
  // user on another thread.
  Expected<std::optional<OpenDialogChoice>> ShowWhile(const std::function<void(HWND dialog)>& user) {
    std::thread player([&] {
      const HWND dialog = WaitForWindow(DialogTitled(kTitle));
      if (!dialog) {
        ADD_FAILURE() << "the Open dialog did not appear";
        return;
      }
      user(dialog);
      // Whatever happened, the dialog must not outlive the test: a message
      // box the dialog put up (a file it could not find, say) is reported
      // and closed, or the dialog's modal loop would wait for it forever.
      if (::IsWindow(dialog) && !WaitUntilGone(dialog)) {
        if (const HWND box = WaitForWindow(DialogOwnedBy(dialog), std::chrono::seconds(1))) {
          ADD_FAILURE() << "the Open dialog showed a message box: " << ::testing::PrintToString(ChildTexts(box));
          Press(box, IDOK);
          WaitUntilGone(box);
        }
        Press(dialog, IDCANCEL);
        ADD_FAILURE() << "the Open dialog was still open";
      }
    });
    Expected<std::optional<OpenDialogChoice>> shown = dialog_.Show(settings_);
    player.join();
    return shown;
  }

  const TempFolder temp_{"open-dialog"};
  const fs::path& folder_ = temp_.path();
  OpenDialogSettings settings_{u"", std::u16string(text::kDialogTitle), std::u16string(text::kFilter),
                               text::kDialogFlags};
  Win32OpenDialog dialog_{nullptr};
};

TEST_F(OpenDialogTest, ShowsTheTitleTheSingleFilterAndAHelpButtonAndACancelChoosesNothing) {
  const auto shown = ShowWhile([](HWND dialog) {
    EXPECT_EQ(TextOf(dialog), kTitle);
    const HWND types = ::GetDlgItem(dialog, cmb1);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(::SendMessageW(types, CB_GETCOUNT, 0, 0), 1);
    wchar_t entry[128] = {};
    ::SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    EXPECT_EQ(std::wstring(entry), L"Fichiers Excel (*.xls)");
    const HWND help = ::GetDlgItem(dialog, pshHelp);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(::IsWindowVisible(help));
    // Hide-read-only is not among the flags: the read-only option shows.
    const HWND readOnly = ::GetDlgItem(dialog, chx1);
    EXPECT_TRUE(readOnly && ::IsWindowVisible(readOnly));
    Press(dialog, IDCANCEL);
  });
  ASSERT_TRUE(shown.ok());
  EXPECT_FALSE(shown->has_value());
}

TEST_F(OpenDialogTest, AChosenFileComesBackAsItsFullPath) {
  const std::wstring path = (folder_ / L"Cartes été.xls").wstring();
  const auto shown = ShowWhile([&](HWND dialog) {
    ::SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    Press(dialog, IDOK);
  });
  ASSERT_TRUE(shown.ok() && shown->has_value());
  EXPECT_EQ((*shown)->fileName, std::u16string(path.begin(), path.end()));
  EXPECT_EQ((*shown)->flags & kFlagReadOnly, 0);
}

TEST_F(OpenDialogTest, ANameThatDoesNotExistIsRefusedAndTheDialogStaysOpen) {
  const std::wstring missing = (folder_ / L"absent.xls").wstring();
  const auto shown = ShowWhile([&](HWND dialog) {
    ::SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(missing.c_str()));
    Press(dialog, IDOK);
    const HWND warning = WaitForWindow(DialogOwnedBy(dialog), std::chrono::seconds(10));
    EXPECT_NE(warning, nullptr) << "no warning about the missing file";
    if (warning) {
      Press(warning, IDOK);
      EXPECT_TRUE(WaitUntilGone(warning));
    }
    EXPECT_TRUE(::IsWindow(dialog) && ::IsWindowVisible(dialog)) << "the dialog closed on a missing file";
    Press(dialog, IDCANCEL);
  });
  ASSERT_TRUE(shown.ok());
  EXPECT_FALSE(shown->has_value());
}

TEST(OpenDialog, StartsWithTheNameItIsGiven) {
  Win32OpenDialog dialog(nullptr);
  std::thread player([] {
    const HWND d = WaitForWindow(DialogTitled(L"Annuler"));
    ASSERT_NE(d, nullptr);
    // As Windows does: the dialog opens in the name's folder, the file's
    // name in its box.
    EXPECT_EQ(TextOf(FileNameBox(d)), L"avant.xls");
    Press(d, IDCANCEL);
  });
  const auto shown = dialog.Show({u"C:\\avant.xls", u"Annuler", u"", 0});
  player.join();
  ASSERT_TRUE(shown.ok());
  EXPECT_FALSE(shown->has_value());
}

}  // namespace
}  // namespace spc::win32
