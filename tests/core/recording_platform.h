// A platform that records every call the launcher makes, in order, with its
// arguments, and that can make any call fail or answer chosen values. Behind
// the record, the window's and the dialog's rules are the core's own (the
// window model and the common dialog control), over a desktop in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/form3.h"
#include "launcher/open_dialog.h"
#include "launcher/services.h"
#include "launcher/window_model.h"
#include "platform/native_open_dialog.h"
#include "platform/native_system.h"
#include "platform/native_window.h"

namespace spc::testing {

std::string Utf8(std::u16string_view text);
std::string Describe(const Variant& value);  // "8:text", "3:4112", "10:80020004"
std::string Number(float twips);
// A table row's name for the test's output: its index, then `text` with
// everything but letters and digits dropped ("07_DialogGet1_1").
std::string RowName(std::size_t index, const std::string& text);

class Recorder {
 public:
  // Makes a member fail with `failure`: its `occurrence`-th call (counting
  // from 1), or every call when occurrence is 0.
  void FailOn(const std::string& member, int occurrence = 0, std::int32_t failure = code::kFail);

  // Records the call and answers the status scripted for it.
  Status Enter(const std::string& member, const std::string& arguments = "");

  int Count(const std::string& member) const;
  bool Called(const std::string& call) const;  // an exact entry of the log

  std::vector<std::string> log;  // "member arguments", in call order

 private:
  std::map<std::string, std::vector<std::pair<int, std::int32_t>>> failures_;
  std::map<std::string, int> counts_;
};

// The desktop's window, in memory: whole pixels of a primary screen that the
// test chooses, two pixels a twip by default, so that the launcher's half
// twips are kept as it computed them. The window model (the one every
// desktop runs) drives it.
class RecordingWindow final : public NativeWindow {
 public:
  ScreenMetrics screen{30720, 23040, 2880, 2880};  // 15360 x 11520 twips
  // How the system applies a window width it is given, in pixels (by default
  // as given).
  std::function<int(int)> applyWindowWidth = [](int pixels) { return pixels; };
  int failDestroys = 0;  // how many Destroy calls fail first
  int creations = 0;
  std::vector<bool> cursor;          // each SetBusy, in order
  std::vector<bool> busyUnderBoxes;  // whether the wait cursor was on as each box showed

  // What the window or a control has now (its last state once the window is
  // gone), in twips.
  float Twips(ControlId control, Dimension dimension) const;
  bool Visible(ControlId control) const { return visible_[Index(control)]; }
  const std::u16string& TextOf(ControlId control) const { return texts_[Index(control)]; }
  // Whether Label1 was visible at any moment while the window was visible.
  bool labelEverShown() const { return labelEverShown_; }

  Expected<ScreenMetrics> PrimaryScreen() override { return screen; }
  Status Create(const Form3Definition& definition, const PixelLayout& layout) override;
  bool exists() const override { return made_; }
  Status Destroy() override;
  Expected<PixelRect> Rect(ControlId control) override { return rects_[Index(control)]; }
  Status SetRect(ControlId control, const PixelRect& rect) override;
  Status SetVisible(ControlId control, bool visible) override;
  Expected<std::u16string> Text(ControlId control) override { return texts_[Index(control)]; }
  Status SetText(ControlId control, const std::u16string& text) override;
  // One line: the label keeps the height it was made with.
  Expected<int> WrappedTextHeight(ControlId control, int) override { return rects_[Index(control)].height; }
  Expected<std::int32_t> MessageBox(const std::u16string& prompt, std::int32_t style,
                                    const std::u16string& title) override;
  void SetBusy(bool busy) override { cursor.push_back(busy); }

 private:
  bool made_ = false;
  bool labelEverShown_ = false;
  PixelLayout rects_{};
  std::array<std::u16string, kControlCount> texts_{};
  std::array<bool, kControlCount> visible_{};
};

// The system's services: a directory search that finds nothing unless a
// test installs one, and a comparison that folds the case of ASCII and
// Latin-1, the letters of the launcher's paths.
class RecordingSystem final : public NativeSystem {
 public:
  std::function<Expected<std::u16string>(const std::u16string&, std::int32_t)> directorySearch =
      [](const std::u16string&, std::int32_t) -> Expected<std::u16string> { return std::u16string(); };
  int searches = 0;  // how many searches reached the system

  Expected<std::u16string> DirectorySearch(const std::u16string& path, std::int32_t attributes) override {
    ++searches;
    return directorySearch(path, attributes);
  }
  Expected<int> CompareText(const std::u16string& left, const std::u16string& right) override;
};

// The desktop's Open dialog: the user picks `choice`, or cancels when it is
// empty.
class RecordingDialog final : public NativeOpenDialog {
 public:
  std::u16string choice;
  // The settings the dialog was last shown with.
  std::optional<OpenDialogSettings> shownWith;
  // Called as the dialog is shown.
  std::function<void()> onShow = [] {};

  Expected<std::optional<OpenDialogChoice>> Show(const OpenDialogSettings& settings) override;
};

// The toolkit the launcher calls: each call recorded, then answered as
// scripted (a failure, a screen size), else by the window model over the
// window above.
class RecordingToolkit : public Toolkit {
 public:
  RecordingToolkit(Recorder& recorder, WindowModel& model, RecordingWindow& window)
      : r_(recorder), model_(model), window_(window) {}

  // The screen's size in twips as the toolkit reports it, when a test
  // chooses one the screen's pixels cannot give (a fraction, NaN).
  std::optional<float> screenWidth;
  std::optional<float> screenHeight;

  float Value(ControlId control, Dimension dimension) const { return window_.Twips(control, dimension); }
  bool Visible(ControlId control) const { return window_.Visible(control); }
  const std::u16string& CaptionOf(ControlId control) const { return window_.TextOf(control); }
  bool loaded() const { return window_.exists(); }
  bool labelEverShown() const { return window_.labelEverShown(); }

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
  Recorder& r_;
  WindowModel& model_;
  RecordingWindow& window_;
};

// CommonDialog1 as the launcher calls it: each call recorded, then answered
// as scripted (a failure), else by the core's control over the dialog above.
class RecordingOpenDialog : public OpenDialog {
 public:
  RecordingOpenDialog(Recorder& recorder, NativeOpenDialog& dialog, WindowModel& model)
      : r_(recorder), control_(dialog, model) {}

  Status PutProperty(DispId id, const Variant& value) override;
  Expected<Variant> GetProperty(DispId id) override;
  Status Invoke(DispId id) override;

  // The control behind the record, for a test of the control itself.
  CommonDialog& control() { return control_; }

 private:
  Recorder& r_;
  CommonDialog control_;
};

class RecordingSpreadsheet : public SpreadsheetAutomation {
 public:
  explicit RecordingSpreadsheet(Recorder& recorder) : r_(recorder) {}

  // The global object reports no active workbook (without failing).
  bool noActiveWorkbook = false;

  Expected<std::unique_ptr<SpreadsheetGlobal>> CreateGlobal() override;
  Expected<std::unique_ptr<Application>> CreateApplication() override;

 private:
  Recorder& r_;
};

// All of the above wired together, the window made as the program makes it
// before Load runs.
struct RecordingPlatform {
  Recorder recorder;
  RecordingWindow window;
  RecordingSystem system;
  WindowModel model{window, system};
  RecordingToolkit toolkit{recorder, model, window};
  RecordingDialog openDialog;
  RecordingOpenDialog dialog{recorder, openDialog, model};
  RecordingSpreadsheet spreadsheet{recorder};
  SharedObject<SpreadsheetGlobal> global;
  Services platform{toolkit, dialog, spreadsheet, global};
  Form3 form{platform};

  // Whether the window was visible when the dialog was shown over it.
  std::optional<bool> windowVisibleUnderDialog;
  RecordingPlatform() {
    (void)model.LoadWindow();
    openDialog.onShow = [this] { windowVisibleUnderDialog = window.Visible(ControlId::kForm3); };
  }
};

}  // namespace spc::testing
