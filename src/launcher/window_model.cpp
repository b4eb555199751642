/*
 * Implements WindowModel, the Toolkit over a native window and the native system. Window and
 * control calls first check that the window exists. They convert between twips and pixels with the
 * primary screen's density for that axis, and name any failure after the member, such as
 * "Picture2.Width set" or "MsgBox". A busy flag records whether the wait cursor is on, so the
 * native cursor is touched only on a change. Unloading, a message box and destruction all clear
 * that flag. Label1's height is refitted after each width or caption change.
 */
#include "launcher/window_model.h"

#include <string>
#include <string_view>

#include "launcher/form3_definition.h"
#include "launcher/twips.h"

namespace spc {

namespace {

bool IsSize(Dimension dimension) { return dimension == Dimension::kWidth || dimension == Dimension::kHeight; }
bool IsHorizontal(Dimension dimension) { return dimension == Dimension::kWidth || dimension == Dimension::kLeft; }
// dpiX serves Width and Left and dpiY serves Height and Top, so a screen with unequal densities
// converts each axis with its own.
double Density(const ScreenMetrics& screen, Dimension dimension) {
  return IsHorizontal(dimension) ? screen.dpiX : screen.dpiY;
}
// Only the window and Label1 have captions; a picture box is refused in Caption and SetCaption
// before the loaded check.
bool HasCaption(ControlId control) { return control == ControlId::kForm3 || control == ControlId::kLabel1; }

// Returns a reference into the rect, so Get reads and Set writes the same field. kTop, and any
// value outside the enumeration, falls through to top.
int& Field(PixelRect& rect, Dimension dimension) {
  switch (dimension) {
    case Dimension::kWidth:
      return rect.width;
    case Dimension::kHeight:
      return rect.height;
    case Dimension::kLeft:
      return rect.left;
    case Dimension::kTop:
      break;
  }
  return rect.top;
}

// "Picture2.Width set", "Label1.Caption": what the diagnostics name.
std::string CallName(ControlId control, std::string_view member) {
  std::string name;
  for (const char16_t c : ControlName(control)) name += static_cast<char>(c);  // ASCII names
  return name + "." + std::string(member);
}

std::string_view MemberName(Dimension dimension) {
  switch (dimension) {
    case Dimension::kWidth:
      return "Width";
    case Dimension::kHeight:
      return "Height";
    case Dimension::kLeft:
      return "Left";
    case Dimension::kTop:
      break;
  }
  return "Top";
}

// The window and its controls where the definition puts them, in pixels.
Expected<PixelLayout> DefinedLayout(const Form3Definition& def, const ScreenMetrics& screen) {
  // Value-initialized, so a slot not placed below stays zeroed.
  PixelLayout layout{};
  auto place = [&](ControlId id, float left, float top, float width, float height) -> Status {
    // At 96 dpi, Form3's 10755 by 8190 twips give 717 by 546 pixels. Label1's 360, 3240, 135 and
    // 360 twips give 24, 216, 9 and 24 pixels, and each 1575-twip picture is 105 pixels square.
    SPC_TRY_ASSIGN(const int x, TwipsToPixels(left, screen.dpiX));
    SPC_TRY_ASSIGN(const int y, TwipsToPixels(top, screen.dpiY));
    SPC_TRY_ASSIGN(const int w, TwipsToPixels(width, screen.dpiX));
    SPC_TRY_ASSIGN(const int h, TwipsToPixels(height, screen.dpiY));
    layout[Index(id)] = {x, y, w, h};
    return kOk;
  };
  // The system places the window; its client area has the defined size.
  SPC_TRY(place(ControlId::kForm3, 0, 0, def.window.clientWidth, def.window.clientHeight));
  SPC_TRY(place(def.label1.id, def.label1.left, def.label1.top, def.label1.width, def.label1.height));
  // The first conversion that fails, such as kOverflow beyond kMaxPixels, ends the layout, so
  // LoadWindow creates no window.
  for (const PictureBoxDefinition& p : def.pictures) SPC_TRY(place(p.id, p.left, p.top, p.width, p.height));
  return layout;
}

}  // namespace

// Resets the native cursor if the model goes while the wait cursor still shows.
WindowModel::~WindowModel() { ClearBusy(); }

Status WindowModel::Loaded() const {
  // Once unloaded, the window and its controls are gone until the next load.
  return window_.exists() ? Status(kOk) : Status(code::kEmptyReference, "", "the window is not loaded");
}

// Screen pixels become twips with the matching density: 1920 pixels wide at 96 dpi is 28800 twips.
Expected<float> WindowModel::ScreenWidth() {
  const Expected<ScreenMetrics> screen = window_.PrimaryScreen();
  if (!screen) return screen.status().Named("Screen.Width");
  return PixelsToTwips(screen->width, screen->dpiX);
}

Expected<float> WindowModel::ScreenHeight() {
  const Expected<ScreenMetrics> screen = window_.PrimaryScreen();
  if (!screen) return screen.status().Named("Screen.Height");
  return PixelsToTwips(screen->height, screen->dpiY);
}

Expected<float> WindowModel::Get(ControlId control, Dimension dimension) {
  const Expected<float> value = [&]() -> Expected<float> {
    // The loaded check comes first, so an unloaded window fails with kEmptyReference before the
    // screen or the control is queried.
    SPC_TRY(Loaded());
    SPC_TRY_ASSIGN(const ScreenMetrics screen, window_.PrimaryScreen());
    // Reads the current native rect, so a height Label1 took by fitting itself shows here.
    SPC_TRY_ASSIGN(PixelRect rect, window_.Rect(control));
    return PixelsToTwips(Field(rect, dimension), Density(screen, dimension));
  }();
  if (!value) return value.status().Named(CallName(control, MemberName(dimension)));
  return value;
}

Status WindowModel::Set(ControlId control, Dimension dimension, float twips) {
  const Status status = [&]() -> Status {
    SPC_TRY(Loaded());
    SPC_TRY_ASSIGN(const ScreenMetrics screen, window_.PrimaryScreen());
    SPC_TRY_ASSIGN(const int pixels, TwipsToPixels(twips, Density(screen, dimension)));
    // Only sizes are checked for sign; a negative Left or Top is a valid position. The check runs
    // before the rect is read, so a refused size changes nothing.
    if (IsSize(dimension) && pixels < 0) return Status(code::kInvalidArgument, "", "a negative size");
    SPC_TRY_ASSIGN(PixelRect rect, window_.Rect(control));
    // Only the one field changes; the other three are written back as the native window reported
    // them.
    Field(rect, dimension) = pixels;
    SPC_TRY(window_.SetRect(control, rect));
    // A label that sizes itself to its wrapped caption follows a new width.
    if (dimension == Dimension::kWidth) return FitLabelHeight(control);
    return kOk;
  }();
  return status.Named(CallName(control, std::string(MemberName(dimension)) + " set"));
}

Status WindowModel::SetVisible(ControlId control, bool visible) {
  const Status status = [&]() -> Status {
    SPC_TRY(Loaded());
    return window_.SetVisible(control, visible);
  }();
  return status.Named(CallName(control, "Visible set"));
}

Expected<std::u16string> WindowModel::Caption(ControlId control) {
  const Expected<std::u16string> caption = [&]() -> Expected<std::u16string> {
    // Picture boxes fail with kInvalidArgument even while the window is unloaded, since this check
    // precedes Loaded.
    if (!HasCaption(control)) return Status(code::kInvalidArgument, "", "no caption");
    SPC_TRY(Loaded());
    return window_.Text(control);
  }();
  if (!caption) return caption.status().Named(CallName(control, "Caption"));
  return caption;
}

Status WindowModel::SetCaption(ControlId control, const std::u16string& caption) {
  const Status status = [&]() -> Status {
    if (!HasCaption(control)) return Status(code::kInvalidArgument, "", "no caption");
    SPC_TRY(Loaded());
    SPC_TRY(window_.SetText(control, caption));
    // Form3's caption also reaches FitLabelHeight, which returns at once for any control but
    // Label1.
    return FitLabelHeight(control);
  }();
  return status.Named(CallName(control, "Caption set"));
}

// Label1 sizes itself (AutoSize with WordWrap): it keeps its width and takes
// the height of its caption wrapped at word breaks to that width.
Status WindowModel::FitLabelHeight(ControlId control) {
  const LabelDefinition& label = kForm3Definition.label1;
  // The decision comes from the definition, not the native control: with AutoSize or WordWrap off,
  // nothing is refitted.
  if (control != label.id || !label.autoSize || !label.wordWrap) return kOk;
  SPC_TRY_ASSIGN(PixelRect rect, window_.Rect(control));
  // The height is measured at the label's current pixel width, whether just set or kept, and only
  // the height is replaced.
  SPC_TRY_ASSIGN(rect.height, window_.WrappedTextHeight(control, rect.width));
  return window_.SetRect(control, rect);
}

Status WindowModel::LoadWindow() {
  // Returns before the screen is read, so loading an existing window can never fail.
  if (window_.exists()) return kOk;
  const Status status = [&]() -> Status {
    SPC_TRY_ASSIGN(const ScreenMetrics screen, window_.PrimaryScreen());
    // The layout uses the screen as it is at load time. A failure anywhere here leaves no window
    // and is named "Load Form3".
    SPC_TRY_ASSIGN(const PixelLayout layout, DefinedLayout(kForm3Definition, screen));
    return window_.Create(kForm3Definition, layout);
  }();
  return status.Named("Load Form3");
}

Status WindowModel::UnloadWindow() {
  // Cleared before the existence check, so even unloading a window that is already gone resets the
  // busy state.
  ClearBusy();
  if (!window_.exists()) return kOk;
  return window_.Destroy().Named("Unload Form3");
}

Expected<std::int32_t> WindowModel::MessageBox(const std::u16string& prompt, std::int32_t buttons,
                                               const std::u16string& title) {
  // A bad style is refused before the cursor changes or anything shows: 7 has a button set above
  // 6, and 0x50 an icon above 0x40.
  if (!IsMessageBoxStyle(buttons)) {
    return Status(code::kInvalidArgument, "MsgBox", "buttons " + std::to_string(buttons));
  }
  // The wait is over: the message box and the window under it show the
  // normal cursor.
  ClearBusy();
  const Expected<std::int32_t> pressed = window_.MessageBox(prompt, buttons, title);
  if (!pressed) return pressed.status().Named("MsgBox");
  return pressed;
}

Expected<std::u16string> WindowModel::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  // An empty path names nothing, and a NUL would cut the name short on every
  // system: both are refused before the file system is asked.
  if (path.empty() || path.find(u'\0') != std::u16string::npos) {
    return Status(code::kBadFileName, "Dir", "an empty name or one holding a NUL");
  }
  Expected<std::u16string> found = system_.DirectorySearch(path, attributes);
  if (!found) return found.status().Named("Dir");
  return found;
}

Expected<std::int32_t> WindowModel::TextCompare(const std::u16string& left, const std::u16string& right) {
  const Expected<int> order = system_.CompareText(left, right);
  if (!order) return order.status().Named("StrComp");
  // Reduces any signed result to -1, 0 or 1: a system result of -37 gives -1.
  return *order < 0 ? -1 : (*order > 0 ? 1 : 0);
}

// Compares UTF-16 code units directly, without asking the system, so it cannot fail.
bool WindowModel::ExactEqual(const std::u16string& left, const std::u16string& right) { return left == right; }

void WindowModel::ShowBusy() {
  // Without a window there is nothing to show the cursor over. busy_ stays false, so a later
  // ClearBusy does nothing.
  if (busy_ || !window_.exists()) return;
  window_.SetBusy(true);
  busy_ = true;
}

void WindowModel::ClearBusy() {
  if (!busy_) return;
  // busy_ drops before the native call, so a second ClearBusy, such as the destructor's after
  // UnloadWindow, leaves the cursor alone.
  busy_ = false;
  window_.SetBusy(false);
}

}  // namespace spc
