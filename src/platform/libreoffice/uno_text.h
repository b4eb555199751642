// Text between the launcher (UTF-16 strings) and UNO (OUString).
#pragma once

#include <rtl/ustring.hxx>
#include <string>
#include <string_view>

namespace spc::libreoffice {

inline rtl::OUString ToOUString(std::u16string_view text) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.data()), static_cast<sal_Int32>(text.size()));
}

inline std::u16string ToU16(const rtl::OUString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.getStr()), static_cast<std::size_t>(text.getLength()));
}

// A UNO exception's message in UTF-8, for diagnostics.
inline std::string MessageOf(const rtl::OUString& message) {
  return rtl::OUStringToOString(message, RTL_TEXTENCODING_UTF8).getStr();
}

}  // namespace spc::libreoffice
