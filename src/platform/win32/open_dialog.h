// The Open dialog through the common dialog library (GetOpenFileNameW).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/native_open_dialog.h"
#include "platform/win32/windows_api.h"

namespace spc::win32 {

// "description|pattern|description|pattern" as the double-NUL-terminated
// list of pairs that the Open dialog takes.
std::wstring FilterPairs(const std::u16string& filter);

class Win32OpenDialog final : public NativeOpenDialog {
 public:
  // `owner` gives the window the dialog stands over at the moment it opens
  // (none once the window is gone).
  explicit Win32OpenDialog(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  Expected<std::optional<OpenDialogChoice>> Show(const OpenDialogSettings& settings) override;

 private:
  std::function<HWND()> owner_;
};

}  // namespace spc::win32
