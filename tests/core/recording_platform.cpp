/*
 * Test doubles that log every call the launcher makes and can script failures. A single Recorder
 * is shared by reference across the toolkit and dialog wrappers and the spreadsheet objects, so
 * one log holds the full call order, including object releases. Each wrapper calls Enter before
 * forwarding to the window model or the common dialog control, so a call is logged even when a
 * test overrides its answer. The in-memory window, system and dialog sit underneath, keep pixel
 * state, and record the cursor and message-box events.
 */
#include "core/recording_platform.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "launcher/twips.h"
#include "support/utf.h"

namespace spc::testing {

// A string that fails conversion still yields a readable log entry instead of an error, so logging
// itself never fails.
std::string Utf8(std::u16string_view text) {
  Expected<std::string> bytes = ToUtf8(text);
  return bytes ? *bytes : "<not UTF-16>";
}

// Error values are printed as unsigned hex, so a negative 32-bit code shows its whole bit pattern
// rather than a minus sign.
std::string Describe(const Variant& value) {
  std::ostringstream out;
  out << static_cast<int>(value.type) << ':';
  switch (value.type) {
    case VarType::kBstr:
      out << Utf8(value.text);
      break;
    case VarType::kError:
      out << std::hex << static_cast<std::uint32_t>(value.integer);
      break;
    default:
      out << value.integer;
      break;
  }
  return out.str();
}

// Traced example: index 7 and "Dialog.Get 1 (1)" give "07_", then DialogGet, then '_' for the
// space, '1', '_' for the next space, '(' dropped, '1', giving "07_DialogGet1_1". Punctuation is
// dropped without adding an underscore, a space never doubles one, and the zero pad keeps indexes
// under 10 sorting in order.
std::string RowName(std::size_t index, const std::string& text) {
  std::string name = (index < 10 ? "0" : "") + std::to_string(index) + "_";
  for (const char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    if (c == ' ' && name.back() != '_') name += '_';
  }
  return name;
}

// Nine significant digits are enough to tell any two floats apart, so the log separates values
// that differ only in their last bit; 1234.5 prints as "1234.5".
std::string Number(float twips) {
  std::ostringstream out;
  out << std::setprecision(9) << twips;
  return out.str();
}

namespace {

std::string Name(ControlId id) { return Utf8(ControlName(id)); }

std::string Name(ControlId id, Dimension d) {
  // The array is indexed by the enum's numeric value, so its order must follow Dimension's.
  static constexpr const char* kDimensions[] = {"Width", "Height", "Left", "Top"};
  return Name(id) + "." + kDimensions[static_cast<int>(d)];
}

}  // namespace

// Rules are appended, so one member can have several; Enter uses the first one that matches the
// call.
void Recorder::FailOn(const std::string& member, int occurrence, std::int32_t failure) {
  failures_[member].emplace_back(occurrence, failure);
}

// The call is logged and counted before the rules are checked, so a failing call still appears in
// both. With FailOn("LoadWindow", 2), the first call returns kOk, the second fails and the third
// returns kOk again.
Status Recorder::Enter(const std::string& member, const std::string& arguments) {
  log.push_back(arguments.empty() ? member : member + " " + arguments);
  const int n = ++counts_[member];
  const auto it = failures_.find(member);
  if (it != failures_.end()) {
    for (const auto& [occurrence, failure] : it->second) {
      if (occurrence == 0 || occurrence == n) return Status(failure);
    }
  }
  return kOk;
}

// Uses find rather than operator[], so asking about a member that was never entered returns 0 and
// adds nothing to the map.
int Recorder::Count(const std::string& member) const {
  const auto it = counts_.find(member);
  return it == counts_.end() ? 0 : it->second;
}

// The match is on the whole string, so a call made with arguments must be looked up as member, one
// space, then its arguments.
bool Recorder::Called(const std::string& call) const {
  for (const std::string& entry : log) {
    if (entry == call) return true;
  }
  return false;
}

// ---- the desktop in memory

float RecordingWindow::Twips(ControlId control, Dimension dimension) const {
  // Each axis uses its own dpi; kTop breaks out to the final return so every path returns a value.
  // rects_ survives Destroy, so this reads the last state. At the default 2880 dpi, 200 pixels
  // give 100 twips.
  const PixelRect& r = rects_[Index(control)];
  switch (dimension) {
    case Dimension::kWidth:
      return PixelsToTwips(r.width, screen.dpiX);
    case Dimension::kHeight:
      return PixelsToTwips(r.height, screen.dpiY);
    case Dimension::kLeft:
      return PixelsToTwips(r.left, screen.dpiX);
    case Dimension::kTop:
      break;
  }
  return PixelsToTwips(r.top, screen.dpiY);
}

// Clearing every text before setting the caption leaves nothing from an earlier Create. The form
// starts hidden until SetVisible shows it, while every control starts visible.
Status RecordingWindow::Create(const Form3Definition& definition, const PixelLayout& layout) {
  rects_ = layout;
  texts_ = {};
  texts_[Index(ControlId::kForm3)] = std::u16string(definition.window.caption);
  visible_.fill(true);  // the controls are visible; the window shows when told
  visible_[Index(ControlId::kForm3)] = false;
  made_ = true;
  ++creations;
  return kOk;
}

// While failDestroys is positive, each call uses one up and fails with the window left in place;
// with failDestroys = 1, the first call fails and the second succeeds. Rects and texts are kept
// after a successful call.
Status RecordingWindow::Destroy() {
  if (failDestroys > 0) {
    --failDestroys;
    return Status(code::kFail);
  }
  made_ = false;
  visible_[Index(ControlId::kForm3)] = false;
  return kOk;
}

Status RecordingWindow::SetRect(ControlId control, const PixelRect& rect) {
  rects_[Index(control)] = rect;
  // Only the form's width goes through applyWindowWidth, so a test can mimic the system adjusting
  // it; other controls keep the rect as given.
  if (control == ControlId::kForm3) rects_[Index(control)].width = applyWindowWidth(rect.width);
  return kOk;
}

Status RecordingWindow::SetVisible(ControlId control, bool visible) {
  visible_[Index(control)] = visible;
  // Checked after every change, so showing the form and the label in either order counts. Once
  // set, the flag is never cleared, not even by Create.
  if (Visible(ControlId::kForm3) && Visible(ControlId::kLabel1)) labelEverShown_ = true;
  return kOk;
}

Status RecordingWindow::SetText(ControlId control, const std::u16string& text) {
  texts_[Index(control)] = text;
  return kOk;
}

Expected<std::int32_t> RecordingWindow::MessageBox(const std::u16string&, std::int32_t, const std::u16string&) {
  // An empty cursor history counts as not busy. The answer does not depend on the style.
  busyUnderBoxes.push_back(!cursor.empty() && cursor.back());
  return 1;  // OK
}

// Capitals in A–Z and in U+00C0–U+00DE, except U+00D7, sit 32 code points below their lowercase
// forms, so adding 32 folds them; other characters compare unchanged. The first differing unit
// decides the result, and otherwise the shorter string is less: "Ab" vs "aBc" gives -1.
Expected<int> RecordingSystem::CompareText(const std::u16string& left, const std::u16string& right) {
  auto fold = [](char16_t c) -> char16_t {
    const bool upper = (c >= u'A' && c <= u'Z') || (c >= u'\u00C0' && c <= u'\u00DE' && c != u'\u00D7');
    return upper ? static_cast<char16_t>(c + 32) : c;
  };
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (fold(left[i]) != fold(right[i])) return fold(left[i]) < fold(right[i]) ? -1 : 1;
  }
  return left.size() == right.size() ? 0 : left.size() < right.size() ? -1 : 1;
}

// onShow runs before the choice is checked, so the hook sees the state even when the user cancels.
// A cancel is a successful empty optional, not a failure, and a pick carries back the flags it was
// shown with.
Expected<std::optional<OpenDialogChoice>> RecordingDialog::Show(const OpenDialogSettings& settings) {
  shownWith = settings;
  onShow();
  if (choice.empty()) return std::optional<OpenDialogChoice>();
  return std::optional<OpenDialogChoice>(OpenDialogChoice{choice, settings.flags});
}

// ---- toolkit

Expected<float> RecordingToolkit::ScreenWidth() {
  // The call is logged even when screenWidth overrides the model's answer; the same holds for
  // ScreenHeight.
  SPC_TRY(r_.Enter("ScreenWidth"));
  if (screenWidth) return *screenWidth;
  return model_.ScreenWidth();
}

Expected<float> RecordingToolkit::ScreenHeight() {
  SPC_TRY(r_.Enter("ScreenHeight"));
  if (screenHeight) return *screenHeight;
  return model_.ScreenHeight();
}

Expected<float> RecordingToolkit::Get(ControlId control, Dimension dimension) {
  SPC_TRY(r_.Enter("Get " + Name(control, dimension)));
  return model_.Get(control, dimension);
}

Status RecordingToolkit::Set(ControlId control, Dimension dimension, float twips) {
  SPC_TRY(r_.Enter("Set " + Name(control, dimension), Number(twips)));
  return model_.Set(control, dimension, twips);
}

Status RecordingToolkit::SetVisible(ControlId control, bool visible) {
  SPC_TRY(r_.Enter("SetVisible " + Name(control), visible ? "-1" : "0"));
  return model_.SetVisible(control, visible);
}

Expected<std::u16string> RecordingToolkit::Caption(ControlId control) {
  SPC_TRY(r_.Enter("Caption " + Name(control)));
  return model_.Caption(control);
}

Status RecordingToolkit::SetCaption(ControlId control, const std::u16string& caption) {
  SPC_TRY(r_.Enter("SetCaption " + Name(control), Utf8(caption)));
  return model_.SetCaption(control, caption);
}

Status RecordingToolkit::LoadWindow() {
  SPC_TRY(r_.Enter("LoadWindow"));
  return model_.LoadWindow();
}

Status RecordingToolkit::UnloadWindow() {
  SPC_TRY(r_.Enter("UnloadWindow"));
  return model_.UnloadWindow();
}

Expected<std::int32_t> RecordingToolkit::MessageBox(const std::u16string& prompt, std::int32_t buttons,
                                                    const std::u16string& title) {
  SPC_TRY(r_.Enter("MessageBox", Utf8(prompt) + " | " + std::to_string(buttons) + " | " + Utf8(title)));
  return model_.MessageBox(prompt, buttons, title);
}

Expected<std::u16string> RecordingToolkit::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  SPC_TRY(r_.Enter("DirectorySearch", Utf8(path) + " | " + std::to_string(attributes)));
  return model_.DirectorySearch(path, attributes);
}

Expected<std::int32_t> RecordingToolkit::TextCompare(const std::u16string& left, const std::u16string& right) {
  SPC_TRY(r_.Enter("TextCompare", Utf8(left) + " | " + Utf8(right)));
  return model_.TextCompare(left, right);
}

// The bool return can't carry a failure, so Enter's status is dropped. The call is logged and
// counted, but FailOn has no effect on it.
bool RecordingToolkit::ExactEqual(const std::u16string& left, const std::u16string& right) {
  (void)r_.Enter("ExactEqual", Utf8(left) + " | " + Utf8(right));
  return model_.ExactEqual(left, right);
}

// ---- CommonDialog1

Status RecordingOpenDialog::PutProperty(DispId id, const Variant& value) {
  SPC_TRY(r_.Enter("Dialog.Put " + std::to_string(id), Describe(value)));
  return control_.PutProperty(id, value);
}

Expected<Variant> RecordingOpenDialog::GetProperty(DispId id) {
  SPC_TRY(r_.Enter("Dialog.Get " + std::to_string(id)));
  return control_.GetProperty(id);
}

Status RecordingOpenDialog::Invoke(DispId id) {
  SPC_TRY(r_.Enter("Dialog.Invoke " + std::to_string(id)));
  return control_.Invoke(id);
}

// ---- spreadsheet

namespace {

class RecordingWorkbook : public Workbook {
 public:
  RecordingWorkbook(Recorder& r, std::string name) : r_(r), name_(std::move(name)) {}
  // The log shows when the launcher drops each object. A failure scripted on "Release " plus the
  // name is ignored here.
  ~RecordingWorkbook() override { (void)r_.Enter("Release " + name_); }
  Status RunAutoMacros(std::int32_t which, Lcid lcid) override {
    // Returns Enter's status directly, so FailOn on the name plus ".RunAutoMacros" makes the call
    // itself fail.
    return r_.Enter(name_ + ".RunAutoMacros", std::to_string(which) + " " + std::to_string(lcid));
  }

 private:
  Recorder& r_;
  std::string name_;
};

class RecordingWorkbooks : public Workbooks {
 public:
  explicit RecordingWorkbooks(Recorder& r) : r_(r) {}
  ~RecordingWorkbooks() override { (void)r_.Enter("Release Workbooks"); }
  Expected<std::unique_ptr<Workbook>> Open(const std::u16string& filename, const OpenOptions& options,
                                           Lcid lcid) override {
    // With no options, "/tmp/a.xls" and lcid 1033 give "Workbooks.Open /tmp/a.xls | | 1033". Every
    // successful open returns a new workbook named "OpenedWorkbook".
    std::string arguments = Utf8(filename) + " |";
    for (const Variant& option : options) arguments += " " + Describe(option);
    SPC_TRY(r_.Enter("Workbooks.Open", arguments + " | " + std::to_string(lcid)));
    return std::unique_ptr<Workbook>(std::make_unique<RecordingWorkbook>(r_, "OpenedWorkbook"));
  }

 private:
  Recorder& r_;
};

// The name tells the application reached through the global object from one created directly, in
// both log entries and releases.
class RecordingApplication : public Application {
 public:
  RecordingApplication(Recorder& r, std::string name) : r_(r), name_(std::move(name)) {}
  ~RecordingApplication() override { (void)r_.Enter("Release " + name_); }
  Status PutDisplayAlerts(Lcid lcid, VariantBool value) override {
    return r_.Enter(name_ + ".DisplayAlerts", std::to_string(lcid) + " " + std::to_string(value));
  }
  Status PutVisible(Lcid lcid, VariantBool value) override {
    return r_.Enter(name_ + ".Visible", std::to_string(lcid) + " " + std::to_string(value));
  }
  Expected<std::unique_ptr<Workbooks>> GetWorkbooks() override {
    SPC_TRY(r_.Enter(name_ + ".Workbooks"));
    return std::unique_ptr<Workbooks>(std::make_unique<RecordingWorkbooks>(r_));
  }

 private:
  Recorder& r_;
  std::string name_;
};

class RecordingGlobal : public SpreadsheetGlobal {
 public:
  // Holds a reference to the spreadsheet's flag, so a change after CreateGlobal still affects
  // later calls, and the spreadsheet must outlive this object.
  RecordingGlobal(Recorder& r, const bool& noActiveWorkbook) : r_(r), noActiveWorkbook_(noActiveWorkbook) {}
  ~RecordingGlobal() override { (void)r_.Enter("Release Global"); }
  Expected<std::unique_ptr<Application>> GetApplication() override {
    SPC_TRY(r_.Enter("Global.Application"));
    return std::unique_ptr<Application>(std::make_unique<RecordingApplication>(r_, "GlobalApplication"));
  }
  Expected<std::unique_ptr<Workbook>> GetActiveWorkbook() override {
    SPC_TRY(r_.Enter("Global.ActiveWorkbook"));
    // Success with a null pointer, not a failure, so the launcher's check for a missing workbook
    // is exercised.
    if (noActiveWorkbook_) return std::unique_ptr<Workbook>();
    return std::unique_ptr<Workbook>(std::make_unique<RecordingWorkbook>(r_, "ActiveWorkbook"));
  }

 private:
  Recorder& r_;
  const bool& noActiveWorkbook_;
};

}  // namespace

Expected<std::unique_ptr<SpreadsheetGlobal>> RecordingSpreadsheet::CreateGlobal() {
  SPC_TRY(r_.Enter("CreateGlobal"));
  return std::unique_ptr<SpreadsheetGlobal>(std::make_unique<RecordingGlobal>(r_, noActiveWorkbook));
}

Expected<std::unique_ptr<Application>> RecordingSpreadsheet::CreateApplication() {
  SPC_TRY(r_.Enter("CreateApplication"));
  return std::unique_ptr<Application>(std::make_unique<RecordingApplication>(r_, "NewApplication"));
}

}  // namespace spc::testing
