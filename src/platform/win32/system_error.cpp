/*
 * Turns Windows error codes into Status values with readable UTF-8 messages. FromWin32Error and
 * FromHresult both fall back on SystemMessage, which asks FormatMessageW for the system's text.
 * FromHresult first takes any IErrorInfo description left on the thread. Utf8Of trims trailing
 * line breaks and spaces before converting.
 */
#include "platform/win32/system_error.h"

// clang-format off
#include "platform/win32/windows_api.h"
// clang-format on

#include <oleauto.h>

#include "support/utf.h"

namespace spc::win32 {

namespace {

std::string Utf8Of(const wchar_t* text, std::size_t length) {
  std::u16string utf16(text, text + length);
  while (!utf16.empty() && (utf16.back() == u'\n' || utf16.back() == u'\r' || utf16.back() == u' ')) utf16.pop_back();
  const Expected<std::string> bytes = ToUtf8(utf16);
  // A failed conversion gives an empty message, not an error.
  return bytes ? *bytes : std::string();
}

// The description the failing object left for this thread, if any; taking
// it clears it.
std::string ErrorInfoMessage() {
  IErrorInfo* info = nullptr;
  // S_FALSE means no error object was set; that case and a failure both give an empty message.
  if (::GetErrorInfo(0, &info) != S_OK || info == nullptr) return {};
  BSTR description = nullptr;
  std::string message;
  if (SUCCEEDED(info->GetDescription(&description)) && description != nullptr) {
    message = Utf8Of(description, ::SysStringLen(description));
    ::SysFreeString(description);
  }
  info->Release();
  return message;
}

}  // namespace

std::string SystemMessage(long hresult) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hresult), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 && text != nullptr ? Utf8Of(text, length) : std::string();
  if (text != nullptr) ::LocalFree(text);
  return message;
}

Status FromWin32Error(unsigned long error) {
  // ERROR_SUCCESS has no failure to describe, so a generic failure is returned to keep the result
  // a failure.
  if (error == ERROR_SUCCESS) return Status(code::kFail);
  const auto hresult = static_cast<std::int32_t>(HRESULT_FROM_WIN32(error));
  return Status(hresult, "", SystemMessage(hresult));
}

Status FromHresult(long hresult, std::string_view call) {
  // Non-negative HRESULTs are successes and carry no call name or message.
  if (hresult >= 0) return Status(static_cast<std::int32_t>(hresult));
  std::string message = ErrorInfoMessage();
  if (message.empty()) message = SystemMessage(hresult);
  return Status(static_cast<std::int32_t>(hresult), call, message);
}

}  // namespace spc::win32
