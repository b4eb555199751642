/*
 * Implements the picture box window class. Registration installs PictureBoxProc, which on
 * WM_NCCREATE stores the PictureBox passed as the creation parameter in the window's user data and
 * reads it back on every later message. Painting, taking focus on a click and handling Tab all
 * work from that stored pointer. Cursor and Tab questions go to the box's host when it has one.
 */
#include "platform/win32/picture_box.h"

#include "platform/win32/gdi.h"

namespace spc::win32 {

namespace {

// Fills the whole client area with the background first, then draws the bitmap over its top-left
// part; with no box, only BeginPaint and EndPaint run, which still validates the update region.
void Paint(HWND hwnd, const PictureBox* box) {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(hwnd, &ps);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  if (box) {
    // The box's background in the strip the picture leaves free, and the
    // picture at its own size in the top-left corner.
    const COLORREF back = box->systemColor >= 0 ? ::GetSysColor(box->systemColor) : box->backColor;
    const BrushHandle brush(::CreateSolidBrush(back));
    ::FillRect(dc, &client, brush.get());
    BITMAP bm{};
    // GetObjectW fills bm with the bitmap's width and height; a zero return skips the blit and
    // leaves only the background.
    if (box->bitmap && ::GetObjectW(box->bitmap, sizeof bm, &bm)) {
      const MemoryDcHandle memory(::CreateCompatibleDC(dc));
      // The previous object is put back before the memory DC is released, so the box's bitmap is
      // not left selected into it.
      const HGDIOBJ old = ::SelectObject(memory.get(), box->bitmap);
      ::BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory.get(), 0, 0, SRCCOPY);
      ::SelectObject(memory.get(), old);
    }
  }
  ::EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PictureBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The pointer is stored before the read below; messages that arrive before WM_NCCREATE read null
  // and fall through to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  const auto* box = reinterpret_cast<const PictureBox*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
      Paint(hwnd, box);
      return 0;
    case WM_LBUTTONDOWN:
      ::SetFocus(hwnd);
      return 0;
    case WM_SETCURSOR:
      if (box && box->host && box->host->SetBusyCursor(lparam)) return TRUE;
      break;
    case WM_GETDLGCODE:
      // Asks the dialog manager to deliver Tab to the box as WM_KEYDOWN instead of moving the
      // focus itself.
      return DLGC_WANTTAB;
    case WM_KEYDOWN:
      if (wparam == VK_TAB && box && box->host) {
        // A negative GetKeyState value means Shift is held, so Shift+Tab moves backwards.
        box->host->FocusNextPicture(hwnd, ::GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

// A class already registered for this instance counts as success, so every call after the first
// returns true without registering again.
bool RegisterPictureBoxClass(HINSTANCE instance, HCURSOR cursor) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(instance, kPictureBoxClass, &existing)) return true;
  WNDCLASSEXW picture{};
  picture.cbSize = sizeof picture;
  picture.style = CS_DBLCLKS;
  picture.lpfnWndProc = PictureBoxProc;
  picture.hInstance = instance;
  picture.hCursor = cursor;
  picture.lpszClassName = kPictureBoxClass;
  return ::RegisterClassExW(&picture) != 0;
}

}  // namespace spc::win32
