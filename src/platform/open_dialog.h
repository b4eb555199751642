// The Open dialog control, driven by fixed dispatch ids as the launcher's
// common dialog control is.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "support/automation.h"

namespace spc {

namespace dispid {
inline constexpr DispId kFileName = 1;     // property, string
inline constexpr DispId kDialogTitle = 2;  // property, string
inline constexpr DispId kFilter = 3;       // property, string: "description|pattern"
inline constexpr DispId kFlags = 7;        // property, 32-bit integer
inline constexpr DispId kShowOpen = 30;    // method: the modal Open dialog
}  // namespace dispid

// Open dialog flags.
inline constexpr std::int32_t kFlagReadOnly = 0x1;
inline constexpr std::int32_t kFlagHideReadOnly = 0x4;
inline constexpr std::int32_t kFlagShowHelp = 0x10;
inline constexpr std::int32_t kFlagFileMustExist = 0x1000;

// The dialog's properties as the launcher writes and reads them by dispatch
// id: one rule for every platform's dialog. Strings take a string; Flags a
// 32-bit integer, a boolean or nothing (0), as the control converts them.
class OpenDialogProperties {
 public:
  Status Put(DispId id, const Variant& value);
  Expected<Variant> Get(DispId id) const;

  const std::u16string& fileName() const { return fileName_; }
  void setFileName(std::u16string name) { fileName_ = std::move(name); }
  const std::u16string& title() const { return title_; }
  const std::u16string& filter() const { return filter_; }
  std::int32_t flags() const { return flags_; }
  void setFlags(std::int32_t flags) { flags_ = flags; }

 private:
  std::u16string fileName_;
  std::u16string title_;
  std::u16string filter_;
  std::int32_t flags_ = 0;
};

class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  virtual Status PutProperty(DispId id, const Variant& value) = 0;
  virtual Expected<Variant> GetProperty(DispId id) = 0;
  // ShowOpen is modal: it returns once the user has closed the dialog,
  // normally whether a file was chosen or not.
  virtual Status Invoke(DispId id) = 0;
};

}  // namespace spc
