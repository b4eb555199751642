// The Open dialog on Qt Widgets: Qt's own file dialog, the same on every
// desktop.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/native_open_dialog.h"

class QWidget;

namespace spc::qt {

class QtOpenDialog final : public NativeOpenDialog {
 public:
  // `owner` gives the window the dialog stands over while it is open (none
  // once the window is gone). `whileOpen`, when given, is called with the
  // file the dialog names once the dialog is on screen, then at each change
  // of the name typed or the file selected, and every 25 ms until it closes:
  // what the launcher readies while its user chooses.
  explicit QtOpenDialog(std::function<QWidget*()> owner, std::function<void(const std::u16string&)> whileOpen = {})
      : owner_(std::move(owner)), whileOpen_(std::move(whileOpen)) {}

  Expected<std::optional<OpenDialogChoice>> Show(const OpenDialogSettings& settings) override;

 private:
  std::function<QWidget*()> owner_;
  std::function<void(const std::u16string&)> whileOpen_;
};

}  // namespace spc::qt
