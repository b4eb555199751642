#include "platform/libreoffice/xls_encryption.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <rtl/cipher.h>
#include <rtl/digest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "support/unique_resource.h"

namespace spc::libreoffice {

namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kFilePass = 0x002F;
// FILEPASS stands right after the BOF of the workbook globals; a few records
// are enough to know.
constexpr int kRecordsToScan = 16;

template <class T>
using GPtr = UniqueResource<T, g_object_unref>;

void AppendUtf16Le(std::vector<std::uint8_t>& out, std::u16string_view text) {
  std::size_t at = out.size();
  out.resize(at + 2 * text.size());
  for (const char16_t c : text) {
    GSF_LE_SET_GUINT16(out.data() + at, c);
    at += 2;
  }
}

bool ReadExact(GsfInput* input, std::size_t size, std::uint8_t* out) {
  if (size == 0) return true;
  return gsf_input_read(input, size, out) != nullptr;
}

// FILEPASS of a BIFF8 workbook (its globals' BOF already seen).
XlsEncryption ParseFilePass(const std::vector<std::uint8_t>& data) {
  XlsEncryption result;
  result.workbook = true;
  if (data.size() < 2) return result;
  const std::uint16_t type = GSF_LE_GET_GUINT16(data.data());
  if (type == 0) {
    result.scheme = XlsEncryption::Scheme::kXor;
    return result;
  }
  if (type != 1 || data.size() < 6) return result;
  const std::uint16_t major = GSF_LE_GET_GUINT16(data.data() + 2);
  const std::uint16_t minor = GSF_LE_GET_GUINT16(data.data() + 4);
  if (major == 1 && minor == 1) {
    // Office 97 RC4: salt, encrypted verifier, encrypted verifier hash.
    if (data.size() < 6 + 16 * 3) return result;
    result.scheme = XlsEncryption::Scheme::kRc4;
    std::memcpy(result.salt.data(), data.data() + 6, 16);
    std::memcpy(result.verifier.data(), data.data() + 6 + 16, 16);
    std::memcpy(result.verifierHash.data(), data.data() + 6 + 32, 16);
    return result;
  }
  if (major >= 2 && major <= 4 && minor == 2) {
    // CryptoAPI: flags, header size, header, then the verifier: salt size
    // and salt.
    std::size_t at = 6;
    if (data.size() < at + 8) return result;
    const std::uint32_t header_size = GSF_LE_GET_GUINT32(data.data() + at + 4);
    at += 8;
    // The header: flags, size extra, algorithm, hash algorithm, key size...
    if (header_size > data.size() - at || header_size < 20) return result;
    const std::uint32_t key_bits = GSF_LE_GET_GUINT32(data.data() + at + 16);
    at += header_size;
    if (data.size() < at + 4) return result;
    const std::uint32_t salt_size = GSF_LE_GET_GUINT32(data.data() + at);
    at += 4;
    // ...then the verifier: salt, encrypted verifier, hash size and
    // encrypted hash (SHA-1).
    if (salt_size != 16 || data.size() < at + 16 + 16 + 4 + 20) return result;
    result.scheme = XlsEncryption::Scheme::kCryptoApi;
    std::memcpy(result.salt.data(), data.data() + at, 16);
    std::memcpy(result.verifier.data(), data.data() + at + 16, 16);
    std::memcpy(result.verifierHash.data(), data.data() + at + 16 + 16 + 4, 20);
    // No key size names the 40-bit key of the first CryptoAPI providers.
    result.keyBits = key_bits == 0 ? 40 : key_bits;
  }
  return result;
}

}  // namespace

XlsEncryption ReadXlsEncryption(const std::string& path) {
  GPtr<GsfInput> file(gsf_input_stdio_new(path.c_str(), nullptr));
  if (!file) return {};
  GPtr<GsfInfile> storage(gsf_infile_msole_new(file.get(), nullptr));
  if (!storage) return {};
  GPtr<GsfInput> stream(gsf_infile_child_by_name(storage.get(), "Workbook"));
  if (!stream) return {};

  XlsEncryption result;
  std::uint8_t header[4];
  for (int i = 0; i < kRecordsToScan; ++i) {
    if (!ReadExact(stream.get(), sizeof header, header)) break;
    const std::uint16_t type = GSF_LE_GET_GUINT16(header);
    const std::uint16_t size = GSF_LE_GET_GUINT16(header + 2);
    if (i == 0 && type != kBof) break;
    std::vector<std::uint8_t> data(size);
    if (!ReadExact(stream.get(), size, data.data())) break;
    if (i == 0) {
      // BIFF8 (0x0600), workbook globals (0x0005).
      if (size < 4 || GSF_LE_GET_GUINT16(data.data()) != 0x0600 || GSF_LE_GET_GUINT16(data.data() + 2) != 5) break;
      result.workbook = true;
    }
    if (type == kFilePass) return ParseFilePass(data);
  }
  return result;
}

namespace {

// `data` decrypted with RC4 under `key`, from the start of its key stream.
template <std::size_t N>
bool Rc4Decrypt(const std::uint8_t* key, std::size_t keySize, std::array<std::uint8_t, N>& data) {
  const rtlCipher cipher = rtl_cipher_createARCFOUR(rtl_Cipher_ModeStream);
  if (cipher == nullptr) return false;
  const bool done =
      rtl_cipher_initARCFOUR(cipher, rtl_Cipher_DirectionDecode, key, keySize, nullptr, 0) == rtl_Cipher_E_None &&
      rtl_cipher_decodeARCFOUR(cipher, data.data(), data.size(), data.data(), data.size()) == rtl_Cipher_E_None;
  rtl_cipher_destroyARCFOUR(cipher);
  return done;
}

// The key of block 0 of a document encrypted with `base` (an MD5 or SHA-1
// digest): the digest of its first `prefix` bytes followed by the block
// number, as 32 bits little-endian.
std::vector<std::uint8_t> BlockZero(const std::uint8_t* base, std::size_t prefix) {
  std::vector<std::uint8_t> input(base, base + prefix);
  input.insert(input.end(), 4, 0);
  return input;
}

}  // namespace

bool OpensWith(const XlsEncryption& encryption, std::u16string_view password) {
  // The verifier and its hash are one RC4 stream under block 0's key.
  std::array<std::uint8_t, 36> stream{};
  std::copy(encryption.verifier.begin(), encryption.verifier.end(), stream.begin());
  std::copy(encryption.verifierHash.begin(), encryption.verifierHash.end(), stream.begin() + 16);
  switch (encryption.scheme) {
    case XlsEncryption::Scheme::kRc4: {
      // The key is the MD5 of the first five bytes of the password's key
      // and the block number.
      const std::array<std::uint8_t, 16> base = Std97Key(encryption.salt, password);
      const std::vector<std::uint8_t> input = BlockZero(base.data(), 5);
      std::array<std::uint8_t, 16> key{};
      rtl_digest_MD5(input.data(), static_cast<sal_uInt32>(input.size()), key.data(),
                     static_cast<sal_uInt32>(key.size()));
      std::array<std::uint8_t, 32> decrypted{};
      std::copy(stream.begin(), stream.begin() + 32, decrypted.begin());
      if (!Rc4Decrypt(key.data(), key.size(), decrypted)) return false;
      std::array<std::uint8_t, 16> hash{};
      rtl_digest_MD5(decrypted.data(), 16, hash.data(), static_cast<sal_uInt32>(hash.size()));
      return std::equal(hash.begin(), hash.end(), decrypted.begin() + 16);
    }
    case XlsEncryption::Scheme::kCryptoApi: {
      if (encryption.keyBits < 40 || encryption.keyBits > 128 || encryption.keyBits % 8 != 0) return false;
      // The key is the SHA-1 of the password's key and the block number,
      // cut to the key's length; a 40-bit key is padded with zeros to 128
      // bits.
      const std::array<std::uint8_t, 20> base = CryptoApiKey(encryption.salt, password);
      const std::vector<std::uint8_t> input = BlockZero(base.data(), base.size());
      std::array<std::uint8_t, 20> digest{};
      rtl_digest_SHA1(input.data(), static_cast<sal_uInt32>(input.size()), digest.data(),
                      static_cast<sal_uInt32>(digest.size()));
      std::array<std::uint8_t, 16> key{};
      const std::size_t length = encryption.keyBits / 8;
      std::copy(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(length), key.begin());
      if (!Rc4Decrypt(key.data(), length == 5 ? key.size() : length, stream)) return false;
      std::array<std::uint8_t, 20> hash{};
      rtl_digest_SHA1(stream.data(), 16, hash.data(), static_cast<sal_uInt32>(hash.size()));
      return std::equal(hash.begin(), hash.end(), stream.begin() + 16);
    }
    case XlsEncryption::Scheme::kNone:
    case XlsEncryption::Scheme::kXor:
      break;
  }
  return false;
}

std::array<std::uint8_t, 20> CryptoApiKey(const std::array<std::uint8_t, 16>& salt, std::u16string_view password) {
  std::vector<std::uint8_t> input(salt.begin(), salt.end());
  AppendUtf16Le(input, password);
  std::array<std::uint8_t, 20> key{};
  rtl_digest_SHA1(input.data(), static_cast<sal_uInt32>(input.size()), key.data(), static_cast<sal_uInt32>(key.size()));
  return key;
}

std::array<std::uint8_t, 16> Std97Key(const std::array<std::uint8_t, 16>& salt, std::u16string_view password) {
  std::vector<std::uint8_t> utf16;
  AppendUtf16Le(utf16, password);
  std::array<std::uint8_t, 16> h0{};
  rtl_digest_MD5(utf16.data(), static_cast<sal_uInt32>(utf16.size()), h0.data(), static_cast<sal_uInt32>(h0.size()));
  std::vector<std::uint8_t> repeated;
  for (int i = 0; i < 16; ++i) {
    repeated.insert(repeated.end(), h0.begin(), h0.begin() + 5);
    repeated.insert(repeated.end(), salt.begin(), salt.end());
  }
  std::array<std::uint8_t, 16> key{};
  rtl_digest_MD5(repeated.data(), static_cast<sal_uInt32>(repeated.size()), key.data(),
                 static_cast<sal_uInt32>(key.size()));
  return key;
}

}  // namespace spc::libreoffice
