// Form3 on Qt Widgets (form3_window.h) as the window model drives it: its
// rectangles in pixels, its showing, its texts, the message box and the wait
// cursor.
#pragma once

#include <memory>

#include "platform/native_window.h"
#include "platform/qt/form3_window.h"

class QWidget;

namespace spc::qt {

class QtNativeWindow final : public NativeWindow {
 public:
  // Needs a QApplication.
  QtNativeWindow() = default;
  ~QtNativeWindow() override;
  QtNativeWindow(const QtNativeWindow&) = delete;
  QtNativeWindow& operator=(const QtNativeWindow&) = delete;

  // Form3 while it exists; null before it is made and once it is gone.
  QWidget* widget() const { return window_.get(); }

  Expected<ScreenMetrics> PrimaryScreen() override;
  Status Create(const Form3Definition& definition, const PixelLayout& layout) override;
  bool exists() const override { return window_ != nullptr; }
  Status Destroy() override;
  Expected<PixelRect> Rect(ControlId control) override;
  Status SetRect(ControlId control, const PixelRect& rect) override;
  Status SetVisible(ControlId control, bool visible) override;
  Expected<std::u16string> Text(ControlId control) override;
  Status SetText(ControlId control, const std::u16string& text) override;
  Expected<int> WrappedTextHeight(ControlId control, int width) override;
  Expected<std::int32_t> MessageBox(const std::u16string& prompt, std::int32_t style,
                                    const std::u16string& title) override;
  void SetBusy(bool busy) override;

 private:
  std::unique_ptr<Form3Window> window_;
};

}  // namespace spc::qt
