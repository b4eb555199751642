/*
 * Wraps each Toolkit and OpenDialog call around the platform's own object. Results that carry a
 * value pass back unchanged. A failure is also handed to ReportFailure under the call's name, with
 * the control's name or the dispatch id as detail where there is one. A failing plain Status is
 * replaced by whatever ReportFailure returns. Successes are never reported.
 */
#include "launcher/reporting_platform.h"

#include <string>
#include <string_view>

#include "launcher/form3_definition.h"
#include "support/diagnostics.h"

namespace spc {

namespace {

// Narrows each UTF-16 unit to a char so the control's name fits the narrow diagnostics text.
std::string Name(ControlId control) {
  std::string name;
  for (const char16_t c : ControlName(control)) name += static_cast<char>(c);  // ASCII names
  return name;
}

// A success is returned untouched. A failure returns ReportFailure's result, so the status the
// caller sees is the one the diagnostics give back.
Status Report(std::string_view call, Status status, std::string_view detail = {}) {
  return status.ok() ? status : ReportFailure(call, status, detail);
}

template <class T>
Expected<T> Report(std::string_view call, Expected<T> result, std::string_view detail = {}) {
  // The report's return is discarded, and the caller gets the original Expected, value or failure,
  // as it came.
  if (!result.ok()) (void)ReportFailure(call, result.status(), detail);
  return result;
}

}  // namespace

Expected<float> ReportingToolkit::ScreenWidth() { return Report("Toolkit.ScreenWidth", toolkit_.ScreenWidth()); }

Expected<float> ReportingToolkit::ScreenHeight() { return Report("Toolkit.ScreenHeight", toolkit_.ScreenHeight()); }

// The control's name is the detail: a failed read of Label1's width is reported under
// "Toolkit.Get" with "Label1".
Expected<float> ReportingToolkit::Get(ControlId control, Dimension dimension) {
  return Report("Toolkit.Get", toolkit_.Get(control, dimension), Name(control));
}

Status ReportingToolkit::Set(ControlId control, Dimension dimension, float twips) {
  return Report("Toolkit.Set", toolkit_.Set(control, dimension, twips), Name(control));
}

Status ReportingToolkit::SetVisible(ControlId control, bool visible) {
  return Report("Toolkit.SetVisible", toolkit_.SetVisible(control, visible), Name(control));
}

Expected<std::u16string> ReportingToolkit::Caption(ControlId control) {
  return Report("Toolkit.Caption", toolkit_.Caption(control), Name(control));
}

Status ReportingToolkit::SetCaption(ControlId control, const std::u16string& caption) {
  return Report("Toolkit.SetCaption", toolkit_.SetCaption(control, caption), Name(control));
}

Status ReportingToolkit::LoadWindow() { return Report("Toolkit.LoadWindow", toolkit_.LoadWindow()); }

Status ReportingToolkit::UnloadWindow() { return Report("Toolkit.UnloadWindow", toolkit_.UnloadWindow()); }

Expected<std::int32_t> ReportingToolkit::MessageBox(const std::u16string& prompt, std::int32_t buttons,
                                                    const std::u16string& title) {
  // Only the call's name goes into the report; the prompt and title do not.
  return Report("Toolkit.MessageBox", toolkit_.MessageBox(prompt, buttons, title));
}

Expected<std::u16string> ReportingToolkit::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  return Report("Toolkit.DirectorySearch", toolkit_.DirectorySearch(path, attributes));
}

Expected<std::int32_t> ReportingToolkit::TextCompare(const std::u16string& left, const std::u16string& right) {
  return Report("Toolkit.TextCompare", toolkit_.TextCompare(left, right));
}

// ExactEqual returns a plain bool and cannot fail, so it goes straight through with nothing to
// report.
bool ReportingToolkit::ExactEqual(const std::u16string& left, const std::u16string& right) {
  return toolkit_.ExactEqual(left, right);
}

Status ReportingOpenDialog::PutProperty(DispId id, const Variant& value) {
  // The dispatch id is the detail in decimal, for example "7" for Flags.
  return Report("OpenDialog.PutProperty", dialog_.PutProperty(id, value), std::to_string(id));
}

Expected<Variant> ReportingOpenDialog::GetProperty(DispId id) {
  return Report("OpenDialog.GetProperty", dialog_.GetProperty(id), std::to_string(id));
}

Status ReportingOpenDialog::Invoke(DispId id) {
  return Report("OpenDialog.Invoke", dialog_.Invoke(id), std::to_string(id));
}

}  // namespace spc
