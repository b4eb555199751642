// The Open dialog through the common dialog library (GetOpenFileNameW),
// driven by the dispatch ids of the common dialog control: DialogTitle,
// Flags and Filter are kept until ShowOpen; FileName holds the chosen path,
// and keeps its value when the user cancels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/open_dialog.h"
#include "platform/win32/windows_api.h"

namespace spc::win32 {

// "description|pattern|description|pattern" as the double-NUL-terminated
// list of pairs that the Open dialog takes.
std::wstring FilterPairs(const std::u16string& filter);

class Win32OpenDialog : public OpenDialog {
 public:
  // `owner` gives the window the dialog stands over at the moment it opens
  // (none once the window is gone).
  explicit Win32OpenDialog(std::function<HWND()> owner) : owner_(std::move(owner)) {}

  Status PutProperty(DispId id, const Variant& value) override;
  Expected<Variant> GetProperty(DispId id) override;
  Status Invoke(DispId id) override;

 private:
  Status ShowOpen();

  std::function<HWND()> owner_;
  OpenDialogProperties properties_;
};

}  // namespace spc::win32
