// Form3 as every desktop has it: the toolkit the launcher's logic calls,
// written once over a toolkit's native window and the system's services.
// Twips become the screen's whole pixels here (launcher/twips.h); the
// refusals, the unloaded state, the captions, the label's automatic height
// and the wait cursor are decided here (launcher/toolkit.h says how); and a
// failure leaves here named after the call and the control it was made on.
#pragma once

#include "launcher/toolkit.h"
#include "platform/native_system.h"
#include "platform/native_window.h"

namespace spc {

class WindowModel final : public Toolkit {
 public:
  WindowModel(NativeWindow& window, NativeSystem& system) : window_(window), system_(system) {}
  ~WindowModel() override;
  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  Expected<float> ScreenWidth() override;
  Expected<float> ScreenHeight() override;
  Expected<float> Get(ControlId control, Dimension dimension) override;
  Status Set(ControlId control, Dimension dimension, float twips) override;
  Status SetVisible(ControlId control, bool visible) override;
  Expected<std::u16string> Caption(ControlId control) override;
  Status SetCaption(ControlId control, const std::u16string& caption) override;
  Status LoadWindow() override;
  Status UnloadWindow() override;
  Expected<std::int32_t> MessageBox(const std::u16string& prompt, std::int32_t buttons,
                                    const std::u16string& title) override;
  Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) override;
  Expected<std::int32_t> TextCompare(const std::u16string& left, const std::u16string& right) override;
  bool ExactEqual(const std::u16string& left, const std::u16string& right) override;

  // The wait cursor over the window, from the choice of a workbook while the
  // spreadsheet application starts. Nothing without a window; it goes when
  // the window unloads or a message box shows.
  void ShowBusy();

 private:
  Status Loaded() const;
  Status FitLabelHeight(ControlId control);
  void ClearBusy();

  NativeWindow& window_;
  NativeSystem& system_;
  bool busy_ = false;
};

}  // namespace spc
