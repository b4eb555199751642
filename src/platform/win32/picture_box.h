// A picture box on Win32: a child window that paints its bitmap at the
// bitmap's own size in its top-left corner and its background colour in the
// strip the bitmap leaves free, takes the focus on a click and passes Tab on
// to the window that holds it.
#pragma once

#include "platform/win32/windows_api.h"

namespace spc::win32 {

inline constexpr wchar_t kPictureBoxClass[] = L"SpcPictureBox";

// What the window holding the picture boxes answers for them.
class PictureBoxHost {
 public:
  // Answers WM_SETCURSOR: true when the host has set the cursor itself.
  virtual bool SetBusyCursor(LPARAM hitTest) const = 0;
  // Tab (or Shift+Tab) pressed in the box `from`.
  virtual void FocusNextPicture(HWND from, bool backwards) = 0;

 protected:
  ~PictureBoxHost() = default;
};

// A box's state, given as the creation parameter of its window and kept for
// its life; the bitmap belongs to the host.
struct PictureBox {
  PictureBoxHost* host = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF backColor = 0;
  int systemColor = -1;  // a system colour index instead of backColor
  int tabIndex = 0;
};

// Registers the window class (once per module); false when the system
// refuses.
bool RegisterPictureBoxClass(HINSTANCE instance, HCURSOR cursor);

}  // namespace spc::win32
