// The one window of a desktop toolkit, as the launcher's window model
// (launcher/window_model.h) drives it. A toolkit implements this and nothing
// of the window's rules: twips, refusals and their status codes, the
// unloaded state, which control has a caption, the label's automatic height
// and the wait cursor's life are the model's, the same on every platform.
//
// Everything here is in whole pixels of the primary screen. The model calls
// the members that take a control only while the window exists, and only
// with a control that has what is asked (Text: Form3 and Label1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window_definition.h"
#include "support/status.h"

namespace spc {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The primary screen: its size in pixels and its logical dots per inch on
// each axis (96: 15 twips a pixel).
struct ScreenMetrics {
  int width = 0;
  int height = 0;
  double dpiX = 96;
  double dpiY = 96;
};

inline constexpr std::size_t kControlCount = 7;
inline constexpr std::size_t Index(ControlId control) { return static_cast<std::size_t>(control); }

// Where the window and each control stand when created, indexed by Index():
// the window's client size (its position is the system's choice), each
// control's rectangle in the client area.
using PixelLayout = std::array<PixelRect, kControlCount>;

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual Expected<ScreenMetrics> PrimaryScreen() = 0;

  // Makes the window and its controls, hidden: caption, icon, colours,
  // pictures, label font and stacking from `definition`, places from
  // `layout`. Called only while no window exists.
  virtual Status Create(const Form3Definition& definition, const PixelLayout& layout) = 0;
  // Whether the window exists: made, and not destroyed since (by Destroy, or
  // by the system).
  virtual bool exists() const = 0;
  // Closes the window and its controls at once.
  virtual Status Destroy() = 0;

  // The window's outer rectangle, measured from the primary screen's
  // top-left corner wherever that screen stands on the desktop; a control's,
  // in the window's client area. A frameless window's outer and client
  // rectangles are one.
  virtual Expected<PixelRect> Rect(ControlId control) = 0;
  // Sizes are never negative. The window's size is also the only one the
  // user can give it.
  virtual Status SetRect(ControlId control, const PixelRect& rect) = 0;
  // The window shows at once, painted and in front, before this returns, so
  // that a dialog opened next stands over it; off the taskbar.
  virtual Status SetVisible(ControlId control, bool visible) = 0;

  // The window's title or the label's text, as plain text.
  virtual Expected<std::u16string> Text(ControlId control) = 0;
  virtual Status SetText(ControlId control, const std::u16string& text) = 0;
  // The height of the label's text wrapped at word breaks to `width`, in its
  // font: at least one line.
  virtual Expected<int> WrappedTextHeight(ControlId control, int width) = 0;

  // The modal message box over the window (over nothing once the window is
  // gone). `style` is a Windows message box style the model has checked:
  // buttons (low four bits, 0 to 6), icon (0x10 to 0x40) and default button
  // (0x100 to 0x300). Returns the Windows id of the button pressed (IDOK 1,
  // IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7,
  // IDTRYAGAIN 10, IDCONTINUE 11).
  virtual Expected<std::int32_t> MessageBox(const std::u16string& prompt, std::int32_t style,
                                            const std::u16string& title) = 0;

  // The wait cursor over the window, on or off; the model pairs them.
  virtual void SetBusy(bool busy) = 0;
};

}  // namespace spc
