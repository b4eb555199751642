// The Open dialog on Qt Widgets, driven through the common dialog control's
// dispatch ids: Qt's own file dialog, the same on every desktop.
#pragma once

#include <functional>
#include <string>

#include "platform/open_dialog.h"

class QWidget;

namespace spc::qt {

class QtOpenDialog final : public OpenDialog {
 public:
  // `owner` gives the window the dialog stands over while it is open (none
  // once the window is gone). `whileOpen`, when given, is called once the
  // dialog is on screen, then a few times a second until it closes: what the
  // launcher readies while its user chooses.
  explicit QtOpenDialog(std::function<QWidget*()> owner, std::function<void()> whileOpen = {})
      : owner_(std::move(owner)), whileOpen_(std::move(whileOpen)) {}

  Status PutProperty(DispId id, const Variant& value) override;
  Expected<Variant> GetProperty(DispId id) override;
  Status Invoke(DispId id) override;

 private:
  Status ShowOpen();

  std::function<QWidget*()> owner_;
  std::function<void()> whileOpen_;
  // The control's settings; all empty or zero until they are written.
  OpenDialogProperties properties_;
};

}  // namespace spc::qt
