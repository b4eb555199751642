// The directory search on a real folder, with the file attributes that
// decide what the search matches.
#include "platform/win32/dir_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "support/utf.h"
#include "temp_folder.h"

namespace spc::win32 {
namespace {

namespace fs = std::filesystem;

std::string U8(std::u16string_view text) { return ToUtf8(text).ok() ? *ToUtf8(text) : "?"; }
std::string U8(std::wstring_view text) { return U8(std::u16string(text.begin(), text.end())); }

class DirSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty()) << "no temporary folder";
    Make(L"normal.xls", FILE_ATTRIBUTE_NORMAL);
    Make(L"archive.xls", FILE_ATTRIBUTE_ARCHIVE);
    Make(L"readonly.xls", FILE_ATTRIBUTE_READONLY);
    Make(L"hidden.xls", FILE_ATTRIBUTE_HIDDEN);
    Make(L"system.xls", FILE_ATTRIBUTE_SYSTEM);
    Make(L"hiddensystem.xls", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    Make(L"Classeur Été.XLS", FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(fs::create_directory(folder_ / L"folder.xls"));
    ASSERT_TRUE(fs::create_directory(folder_ / L"only-hidden"));
    ASSERT_TRUE(fs::create_directory(folder_ / L"only-dirs"));
    ASSERT_TRUE(fs::create_directory(folder_ / L"only-dirs" / L"sub.xls"));
    Make(L"only-hidden\\a.xls", FILE_ATTRIBUTE_HIDDEN);
    Make(L"only-hidden\\b.xls", FILE_ATTRIBUTE_SYSTEM);
  }
  void Make(const std::wstring& name, DWORD attributes) {
    std::ofstream(folder_ / name) << "x";
    ASSERT_TRUE(::SetFileAttributesW((folder_ / name).c_str(), attributes)) << U8(name);
    // Wine keeps these attributes in the file's extended attributes, which
    // some filesystems drop: a file that reads back as normal would make
    // the search look wrong.
    const DWORD kept = ::GetFileAttributesW((folder_ / name).c_str());
    const DWORD asked = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    ASSERT_EQ(kept & asked, asked) << U8(name) << ": the filesystem of " << folder_.string()
                                   << " did not keep the hidden or system attribute";
  }
  std::u16string Path(const std::wstring& name) const { return (folder_ / name).u16string(); }

  const TempFolder temp_{"dir-search"};
  const fs::path& folder_ = temp_.path();
};

TEST_F(DirSearchTest, MaskZeroMatchesNormalReadOnlyAndArchiveFilesOnly) {
  struct Case {
    const wchar_t* name;
    const char16_t* expected;
  };
  for (const Case& c : std::vector<Case>{
           {L"normal.xls", u"normal.xls"},
           {L"archive.xls", u"archive.xls"},
           {L"readonly.xls", u"readonly.xls"},
           {L"hidden.xls", u""},
           {L"system.xls", u""},
           {L"hiddensystem.xls", u""},
           {L"folder.xls", u""},
           {L"absent.xls", u""},
           {L"absent\\normal.xls", u""},    // a missing folder
           {L"NORMAL.XLS", u"normal.xls"},  // names match regardless of case; the entry's own name comes back
           {L"classeur été.xls", u"Classeur Été.XLS"},
           {L"only-hidden\\*.xls", u""},  // every match is hidden or system
           {L"only-dirs\\*", u""},        // every match is a directory
           {L"only-hidden\\?.xls", u""},
           {L"norm?l.xls", u"normal.xls"},
           {L"*.txt", u""},
       }) {
    const Expected<std::u16string> found = DirectorySearch(Path(c.name), 0);
    ASSERT_TRUE(found.ok()) << U8(c.name);
    EXPECT_EQ(*found, c.expected) << U8(c.name);
  }
}

TEST_F(DirSearchTest, AWildcardSkipsEntriesTheMaskExcludes) {
  // Every file here but one is hidden, system or a directory.
  const Expected<std::u16string> found = DirectorySearch(Path(L"*"), 0);
  ASSERT_TRUE(found.ok());
  const std::vector<std::u16string> normal{u"normal.xls", u"archive.xls", u"readonly.xls", u"Classeur Été.XLS"};
  EXPECT_NE(std::find(normal.begin(), normal.end(), *found), normal.end()) << U8(*found);
}

TEST_F(DirSearchTest, TheMaskAddsHiddenSystemAndDirectoryEntries) {
  EXPECT_EQ(*DirectorySearch(Path(L"hidden.xls"), 2), u"hidden.xls");
  EXPECT_EQ(*DirectorySearch(Path(L"system.xls"), 4), u"system.xls");
  EXPECT_EQ(*DirectorySearch(Path(L"system.xls"), 2), u"");
  EXPECT_EQ(*DirectorySearch(Path(L"hiddensystem.xls"), 6), u"hiddensystem.xls");
  EXPECT_EQ(*DirectorySearch(Path(L"folder.xls"), 16), u"folder.xls");
}

TEST_F(DirSearchTest, NamesNoFileCanHaveNeverMatch) {
  // Characters no file name may hold: Windows refuses the name, Wine finds
  // nothing; either way no name comes back.
  for (const std::u16string& name : {Path(L"a|b.xls"), Path(L"a\"b.xls"), Path(L"normal.xls:x:y:z")}) {
    const Expected<std::u16string> found = DirectorySearch(name, 0);
    EXPECT_TRUE(!found.ok() || found->empty()) << U8(name) << " gave " << U8(*found);
  }
}

}  // namespace
}  // namespace spc::win32
