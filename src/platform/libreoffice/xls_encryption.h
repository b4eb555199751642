// How an .xls workbook is encrypted, read from the FILEPASS record at the
// start of its Workbook stream, and the keys LibreOffice accepts for its two
// RC4 schemes in place of the password.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace spc::libreoffice {

struct XlsEncryption {
  enum class Scheme {
    kNone,       // not encrypted, or not a workbook this reader knows
    kXor,        // XOR obfuscation
    kRc4,        // RC4 with the Office 97 key derivation
    kCryptoApi,  // RC4 CryptoAPI
  };
  Scheme scheme = Scheme::kNone;
  std::array<std::uint8_t, 16> salt{};  // kRc4 and kCryptoApi
  // Whether the file is a compound file whose Workbook stream starts with a
  // BIFF8 workbook's BOF: a workbook this reader knows.
  bool workbook = false;
  // The password verifier of kRc4 and kCryptoApi: a random block and its
  // hash (MD5 for kRc4, SHA-1 for kCryptoApi), encrypted with the key the
  // password gives.
  std::array<std::uint8_t, 16> verifier{};
  std::array<std::uint8_t, 20> verifierHash{};
  // kCryptoApi: the key's length in bits (40 to 128).
  std::uint32_t keyBits = 0;
};

// Reads the compound file at `path` (UTF-8) with libgsf. Anything that is not
// a compound file with a BIFF8 Workbook stream reads as kNone: the office
// itself then decides what the file is.
XlsEncryption ReadXlsEncryption(const std::string& path);

// Whether `password` is the one `encryption` was made with: its verifier
// decrypted with the key the password gives matches its hash. False for a
// workbook that is not encrypted with RC4 (either scheme).
bool OpensWith(const XlsEncryption& encryption, std::u16string_view password);

// The RC4 CryptoAPI base key: SHA-1 of the salt followed by the password in
// UTF-16LE.
std::array<std::uint8_t, 20> CryptoApiKey(const std::array<std::uint8_t, 16>& salt, std::u16string_view password);

// The Office 97/2000 RC4 key: H0 = MD5 of the password in UTF-16LE, then MD5
// of sixteen repetitions of the first five bytes of H0 followed by the salt.
std::array<std::uint8_t, 16> Std97Key(const std::array<std::uint8_t, 16>& salt, std::u16string_view password);

}  // namespace spc::libreoffice
