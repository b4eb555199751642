// Form3 on Qt Widgets: the launcher's window, built from its definition,
// holding its hidden label and its five picture boxes.
#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

#include "platform/native_window.h"
#include "platform/qt/picture_box.h"
#include "support/status.h"

namespace spc::qt {

class Form3Window final : public QWidget {
 public:
  // A frameless tool window (no taskbar button) with the definition's
  // caption, icon and colour, the client size of `layout`, and its controls
  // at their places in `layout`; not shown.
  Form3Window(const Form3Definition& definition, const PixelLayout& layout);

  // The window itself or one of its controls; kMemberNotFound for a control
  // it does not have.
  Expected<QWidget*> Control(ControlId control);
  QLabel* label1() const { return label1_; }

 private:
  QLabel* label1_;                         // owned by the window, as Qt children are
  std::array<PictureBox*, 5> pictures_{};  // Picture1 to Picture5
};

}  // namespace spc::qt
