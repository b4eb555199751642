// The presence test on real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/recording_platform.h"
#include "temp_folder.h"
#ifdef _WIN32
#include "platform/win32/dir_search.h"
#include "platform/win32/windows_api.h"
#include "support/utf.h"
#else
#include <unistd.h>

#include "platform/posix/dir_search.h"
#endif

namespace spc::testing {
namespace {

namespace fs = std::filesystem;
#ifdef _WIN32
namespace native = win32;
#else
namespace native = posix;
#endif

class ExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty()) << "no temporary folder";
    Touch("classeur.xls");
    Touch("Cartes S.P.C. été.xls");
    Touch("lecture seule.xls");
    fs::permissions(folder_ / "lecture seule.xls", fs::perms::owner_read);
    Touch(".caché.xls");
#ifdef _WIN32
    // Hidden and system files are marked by their attributes, not by name.
    ASSERT_TRUE(::SetFileAttributesW(Native(".caché.xls").c_str(), FILE_ATTRIBUTE_HIDDEN));
    Touch("système.xls");
    ASSERT_TRUE(::SetFileAttributesW(Native("système.xls").c_str(), FILE_ATTRIBUTE_SYSTEM));
    // Wine keeps these attributes in the files' extended attributes, which
    // some filesystems drop: the files would then read as normal ones.
    ASSERT_NE(::GetFileAttributesW(Native(".caché.xls").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u)
        << "the filesystem of " << folder_.string() << " did not keep the hidden attribute";
    ASSERT_NE(::GetFileAttributesW(Native("système.xls").c_str()) & FILE_ATTRIBUTE_SYSTEM, 0u)
        << "the filesystem of " << folder_.string() << " did not keep the system attribute";
#endif
    fs::create_directory(folder_ / "dossier.xls");
    p_.system.directorySearch = native::DirectorySearch;
  }
#ifdef _WIN32
  // The names are UTF-8; Windows paths are UTF-16.
  std::wstring Native(const std::string& name) const { return (folder_ / fs::path(FromUtf8(name))).wstring(); }
  void Touch(const std::string& name) { std::ofstream(fs::path(Native(name))) << "x"; }
  std::u16string Path(const std::string& name) const { return fs::path(Native(name)).u16string(); }
#else
  void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  std::u16string Path(const std::string& name) const { return FromUtf8((folder_ / name).string()); }
#endif

  const TempFolder temp_{"exists"};
  const fs::path& folder_ = temp_.path();
  RecordingPlatform p_;
};

TEST_F(ExistsTest, AnswersMinusOneOnlyForPresentNormalFiles) {
  struct Case {
    std::string name;
    VariantBool expected;
  };
  for (const Case& c : std::vector<Case>{
           {"classeur.xls", kVariantTrue},
           {"Cartes S.P.C. été.xls", kVariantTrue},
           {"lecture seule.xls", kVariantTrue},  // read-only files count
           {"absent.xls", kVariantFalse},
           {"dossier.xls", kVariantFalse},  // directories never count
           {".caché.xls", kVariantFalse},   // hidden files do not
           {"*.xls", kVariantTrue},         // a wildcard that matches
           {"c?asseur.xls", kVariantTrue},
           {"*.xlsx", kVariantFalse},    // a wildcard that matches nothing
           {"dossier*", kVariantFalse},  // only a directory matches
           {".cach*", kVariantFalse},    // only a hidden file matches
#ifdef _WIN32
           {"système.xls", kVariantFalse},  // system files do not
           {"syst*", kVariantFalse},        // only a system file matches
#endif
           {"absent/classeur.xls", kVariantFalse},  // a missing folder
           {"classeur.xls/x.xls", kVariantFalse},   // a file used as a folder
           {"dossier.xls/", kVariantFalse},         // a folder's path names no file
       }) {
    EXPECT_EQ(p_.form.Exists(Path(c.name)), c.expected) << c.name;
  }
}

TEST_F(ExistsTest, NamesTheFileSystemRejectsYieldFalseWithoutFailing) {
  const std::u16string unpaired = Path("classeur") + u'\xD800' + u".xls";
  const std::u16string nul = Path("classeur.xls") + u'\0' + u"x";
  const std::u16string tooLong = Path(std::string(300, 'a') + ".xls");
  for (const std::u16string& name : {unpaired, nul, tooLong}) {
    EXPECT_EQ(p_.form.Exists(name), kVariantFalse);
  }
  EXPECT_EQ(p_.recorder.Count("DirectorySearch"), 3);
  EXPECT_EQ(p_.system.searches, 2);  // the name cut short by its NUL never reaches the file system
}

TEST_F(ExistsTest, AnEmptyNameMakesNoSearch) {
  EXPECT_EQ(p_.form.Exists(u""), kVariantFalse);
  EXPECT_EQ(p_.recorder.Count("DirectorySearch"), 0);
  EXPECT_EQ(p_.recorder.log, (std::vector<std::string>{"TextCompare  | "}));
}

TEST_F(ExistsTest, AnyFailingCallYieldsFalse) {
  for (const int occurrence : {1, 2}) {
    RecordingPlatform p;
    p.system.directorySearch = native::DirectorySearch;
    p.recorder.FailOn("TextCompare", occurrence);
    EXPECT_EQ(p.form.Exists(Path("classeur.xls")), kVariantFalse) << occurrence;
  }
}

#ifndef _WIN32
TEST(DirectorySearch, ReturnsTheNameOfTheFirstMatchInNameOrder) {
  const TempFolder temp("dir-search-order");
  const fs::path& folder = temp.path();
  for (const char* name : {"b.xls", "a.xls", "c.txt"}) std::ofstream(folder / name) << "x";
  const Expected<std::u16string> found = posix::DirectorySearch(FromUtf8((folder / "*.xls").string()), 0);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, u"a.xls");
}

// Each path is asked once naming a file (the entry is looked at) and once
// with a wildcard (its folder is listed).
TEST(DirectorySearch, AbsenceIsNoMatchAndARefusalCarriesTheSystemsError) {
  const TempFolder temp("dir-search-refused");
  const fs::path& folder = temp.path();
  ASSERT_FALSE(folder.empty()) << "no temporary folder";
  std::ofstream(folder / "classeur.xls") << "x";
  fs::create_directory(folder / "fermé");
  fs::permissions(folder / "fermé", fs::perms::none);
  fs::create_symlink("boucle", folder / "boucle");
  const std::string tooLong(300, 'a');
  std::string deep;  // short names, a path longer than the system takes
  while (deep.size() <= 4096) deep += "d/";

  struct Case {
    std::string path;       // under the folder
    std::int32_t expected;  // kOk: no match, empty text
    bool checksPermission;  // the superuser passes every permission check
  };
  const bool superuser = ::geteuid() == 0;
  for (const Case& c : std::vector<Case>{
           {"absent/classeur.xls", code::kOk, false},
           {"absent/*.xls", code::kOk, false},
           {"classeur.xls/x.xls", code::kOk, false},
           {"classeur.xls/*.xls", code::kOk, false},
           {tooLong + ".xls", static_cast<std::int32_t>(0x800700CE), false},
           {tooLong + "/*.xls", static_cast<std::int32_t>(0x800700CE), false},
           {deep + "x.xls", static_cast<std::int32_t>(0x800700CE), false},
           {deep + "*.xls", static_cast<std::int32_t>(0x800700CE), false},
           {"boucle/x.xls", static_cast<std::int32_t>(0x80070781), false},
           {"boucle/*.xls", static_cast<std::int32_t>(0x80070781), false},
           {"fermé/x.xls", static_cast<std::int32_t>(0x80070005), true},
           {"fermé/*.xls", static_cast<std::int32_t>(0x80070005), true},
       }) {
    if (c.checksPermission && superuser) continue;
    const Expected<std::u16string> found = posix::DirectorySearch(FromUtf8((folder / c.path).string()), 0);
    EXPECT_EQ(found.status().code(), c.expected) << c.path.substr(0, 80);
    if (found.ok()) {
      EXPECT_EQ(*found, u"") << c.path.substr(0, 80);
    }
  }
}
#endif

TEST(Utf, RoundTripsAndRefusesUnpairedSurrogates) {
  const std::u16string text = u"Maîtrise é 𝄞 n°";
  const Expected<std::string> bytes = ToUtf8(text);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(FromUtf8(*bytes), text);
  EXPECT_FALSE(ToUtf8(u"a\xDC00").ok());
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            u"a\uFFFDb");
}

}  // namespace
}  // namespace spc::testing
