// The common dialog control CommonDialog1 as the launcher drives it: by
// fixed dispatch ids, its properties written and read, its ShowOpen method
// called. Written once over each desktop's Open dialog
// (platform/native_open_dialog.h).
#pragma once

#include <cstdint>
#include <string>

#include "launcher/window_model.h"
#include "platform/native_open_dialog.h"
#include "support/automation.h"

namespace spc {

namespace dispid {
inline constexpr DispId kFileName = 1;     // property, string
inline constexpr DispId kDialogTitle = 2;  // property, string
inline constexpr DispId kFilter = 3;       // property, string: "description|pattern"
inline constexpr DispId kFlags = 7;        // property, 32-bit integer
inline constexpr DispId kShowOpen = 30;    // method: the modal Open dialog
}  // namespace dispid

// The control as the launcher's logic sees it.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  virtual Status PutProperty(DispId id, const Variant& value) = 0;
  virtual Expected<Variant> GetProperty(DispId id) = 0;
  // ShowOpen is modal: it returns once the user has closed the dialog,
  // normally whether a file was chosen or not.
  virtual Status Invoke(DispId id) = 0;
};

// The control over a desktop's Open dialog. Strings take a string; Flags a
// 32-bit integer, a boolean or nothing (0), as the control converts them; any
// other member is kMemberNotFound. A failure is named after the member
// ("CommonDialog1.put 7"). ShowOpen shows the dialog with the properties as
// they stand; a choice becomes FileName and Flags, a cancel leaves them. Once
// the dialog has closed with a file name, the wait cursor shows over the
// window while the launch begins.
class CommonDialog final : public OpenDialog {
 public:
  CommonDialog(NativeOpenDialog& dialog, WindowModel& window) : dialog_(dialog), window_(window) {}

  Status PutProperty(DispId id, const Variant& value) override;
  Expected<Variant> GetProperty(DispId id) override;
  Status Invoke(DispId id) override;

 private:
  Status Put(DispId id, const Variant& value);
  Expected<Variant> Get(DispId id) const;
  Status ShowOpen();

  NativeOpenDialog& dialog_;
  WindowModel& window_;
  // All empty or zero until they are written.
  OpenDialogSettings settings_;
};

}  // namespace spc
