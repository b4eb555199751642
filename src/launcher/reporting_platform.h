// The window toolkit and the Open dialog as the launcher hands them to Form3
// on a real platform: every call goes to the platform's own, and a call that
// fails is reported under its member's name (support/diagnostics.h, with
// SPC_LAUNCHER_DEBUG=1). The spreadsheet backends report their own failures,
// with what the spreadsheet application said.
#pragma once

#include "platform/open_dialog.h"
#include "platform/toolkit.h"

namespace spc {

class ReportingToolkit final : public Toolkit {
 public:
  explicit ReportingToolkit(Toolkit& toolkit) : toolkit_(toolkit) {}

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

 private:
  Toolkit& toolkit_;
};

class ReportingOpenDialog final : public OpenDialog {
 public:
  explicit ReportingOpenDialog(OpenDialog& dialog) : dialog_(dialog) {}

  Status PutProperty(DispId id, const Variant& value) override;
  Expected<Variant> GetProperty(DispId id) override;
  Status Invoke(DispId id) override;

 private:
  OpenDialog& dialog_;
};

}  // namespace spc
