// The workbook's encryption as the launcher reads it, and whether its
// password opens it: checked on the fixtures, which make_fixtures encrypts
// and msoffcrypto-tool decrypts (tests/fixtures).
#include "platform/libreoffice/xls_encryption.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "workbook_password.h"

namespace spc::libreoffice {
namespace {

namespace fs = std::filesystem;
using Scheme = XlsEncryption::Scheme;

// Joins a fixture name to the SPC_FIXTURE_DIR directory and returns it as a string; each fixture
// is read in place, not copied.
std::string Fixture(const char* name) { return (fs::path(SPC_FIXTURE_DIR) / name).string(); }

// Each fixture's encryption is read, then tried with the launcher's password: only the two
// encrypted with it, one per scheme, open.
TEST(XlsEncryption, OnlyTheLaunchersPasswordOpensAWorkbookEncryptedWithIt) {
  struct Case {
    const char* fixture;
    // Whether ReadXlsEncryption took the file for a workbook; every case expects true, even the
    // unprotected one, which reports Scheme::kNone instead.
    bool workbook;
    Scheme scheme;
    bool opens;
  };
  // For example, other-password-rc4.xls is a workbook and its scheme reads as kRc4, yet OpensWith
  // is false because its password differs.
  const std::vector<Case> cases = {
      {"protected.xls", true, Scheme::kCryptoApi, true},       {"protected-rc4.xls", true, Scheme::kRc4, true},
      {"other-password.xls", true, Scheme::kCryptoApi, false}, {"other-password-rc4.xls", true, Scheme::kRc4, false},
      {"unprotected.xls", true, Scheme::kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const XlsEncryption encryption = ReadXlsEncryption(Fixture(c.fixture));
    EXPECT_EQ(encryption.workbook, c.workbook);
    EXPECT_EQ(encryption.scheme, c.scheme);
    EXPECT_EQ(OpensWith(encryption, test_workbook::kPassword16), c.opens);
  }
  // Nor does a password one character short, or none.
  const XlsEncryption protectedBook = ReadXlsEncryption(Fixture("protected.xls"));
  const std::u16string password(test_workbook::kPassword16);
  // Dropping the last character checks that the whole password is compared, not a prefix of it.
  EXPECT_FALSE(OpensWith(protectedBook, password.substr(0, password.size() - 1)));
  EXPECT_FALSE(OpensWith(protectedBook, u""));
}

// Text, an empty file, an absent path and the corrupt fixture must never read as an encrypted
// workbook, nor open with the password.
TEST(XlsEncryption, AFileThatIsNoBiff8WorkbookIsNoWorkbook) {
  TempFolder folder("spc-xls");
  const fs::path text = folder.path() / "notes.xls";
  std::ofstream(text) << "Ligne 3;moyenne;12.5\n";
  const fs::path empty = folder.path() / "empty.xls";
  std::ofstream{empty};
  for (const fs::path& file : {text, empty, folder.path() / "absent.xls", fs::path(Fixture("corrupt.xls"))}) {
    SCOPED_TRACE(file.string());
    const XlsEncryption encryption = ReadXlsEncryption(file.string());
    // The check is on the pair: a file may still be flagged a workbook so long as it reports no
    // scheme.
    EXPECT_FALSE(encryption.workbook && encryption.scheme != Scheme::kNone) << "an encrypted workbook";
    EXPECT_FALSE(OpensWith(encryption, test_workbook::kPassword16));
  }
  // Only the text file is held to the stricter rule that it is no workbook at all.
  EXPECT_FALSE(ReadXlsEncryption(text.string()).workbook);
}

}  // namespace
}  // namespace spc::libreoffice
