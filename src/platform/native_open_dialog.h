// The Open dialog of a desktop toolkit, as the launcher's common dialog
// control (launcher/open_dialog.h) shows it: one call, with the settings the
// control holds, that gives back the user's choice. The control's members,
// their types and failures, and the wait cursor after a choice are the
// core's, the same on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/status.h"

namespace spc {

struct OpenDialogSettings {
  std::u16string fileName;  // the name the dialog starts with
  std::u16string title;     // empty: the toolkit's own title
  std::u16string filter;    // "description|pattern|description|pattern..."
  std::int32_t flags = 0;   // the kFlag... below, as Windows' common dialog takes them
};

inline constexpr std::int32_t kFlagReadOnly = 0x1;
inline constexpr std::int32_t kFlagHideReadOnly = 0x4;
inline constexpr std::int32_t kFlagShowHelp = 0x10;
inline constexpr std::int32_t kFlagFileMustExist = 0x1000;

// What the user chose: the file's full path, and the flags as the dialog
// left them (the read-only option's state in kFlagReadOnly).
struct OpenDialogChoice {
  std::u16string fileName;
  std::int32_t flags = 0;
};

class NativeOpenDialog {
 public:
  virtual ~NativeOpenDialog() = default;

  // Shows the modal Open dialog over the launcher's window (over nothing once
  // the window is gone) and returns once the user has closed it: the choice,
  // or nothing for a cancel. A dialog that cannot show is a failure.
  virtual Expected<std::optional<OpenDialogChoice>> Show(const OpenDialogSettings& settings) = 0;
};

}  // namespace spc
