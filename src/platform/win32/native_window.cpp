/*
 * Builds and drives Form3 on Win32. Create registers the classes and loads the brushes, icons,
 * bitmaps and font the first time. It then makes the hidden owner, the popup and its child
 * controls, and stores `this` where FormProc finds it. Each later call reaches a control through
 * Target. FormProc colours the label, keeps the wait cursor while busy, hands the focus on, and
 * clears the handles when the window goes.
 */
#include "platform/win32/native_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/win32/resource_ids.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide.h"

namespace spc::win32 {

namespace {

// Unpacks 0xRRGGBB into COLORREF order, red in the low byte: 0x112233 gives red 0x11, green 0x22,
// blue 0x33.
COLORREF ToColorRef(std::uint32_t rrggbb) { return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

// Reads the thread's last error, so it is called right after the failing call, before another API
// call can overwrite it.
Status LastError() { return FromWin32Error(::GetLastError()); }

}  // namespace

Win32NativeWindow::Win32NativeWindow(HINSTANCE instance) : instance_(instance) {
  if (HDC screen = ::GetDC(nullptr)) {
    const int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
    // A zero or failed reading keeps the default of 96 dots per inch.
    if (dpiX > 0) dpiX_ = dpiX;
    if (dpiY > 0) dpiY_ = dpiY;
    ::ReleaseDC(nullptr, screen);
  }
}

Win32NativeWindow::~Win32NativeWindow() {
  // The windows go first; the GDI objects they used are released after.
  if (form_) ::DestroyWindow(form_);
  if (owner_) ::DestroyWindow(owner_);
}

Status Win32NativeWindow::RegisterClasses(const Form3Definition& def) {
  // Each GDI object is made only while its handle is empty, so a second Create reuses the first
  // ones; the brush colours come from the definition given on that first call.
  if (!formBrush_) formBrush_.reset(::CreateSolidBrush(ToColorRef(def.window.backColor.value)));
  if (!labelBrush_) labelBrush_.reset(::CreateSolidBrush(ToColorRef(def.label1.backColor.value)));
  if (!iconBig_) {
    iconBig_.reset(static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(SPC_IDI_LAUNCHER), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    iconSmall_.reset(
        static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(SPC_IDI_LAUNCHER), IMAGE_ICON,
                                        ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0)));
  }
  if (!corner_) {
    corner_.reset(static_cast<HBITMAP>(
        ::LoadImageW(instance_, MAKEINTRESOURCEW(SPC_IDB_CORNER), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  }
  if (!centre_) {
    centre_.reset(static_cast<HBITMAP>(
        ::LoadImageW(instance_, MAKEINTRESOURCEW(SPC_IDB_CENTRE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  }

  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = FormProc;
  form.hInstance = instance_;
  form.hIcon = iconBig_.get();
  form.hIconSm = iconSmall_.get();
  form.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  form.hbrBackground = formBrush_.get();
  form.lpszClassName = kForm3Class;

  WNDCLASSEXW owner{};
  owner.cbSize = sizeof owner;
  owner.lpfnWndProc = ::DefWindowProcW;
  owner.hInstance = instance_;
  owner.hIcon = iconBig_.get();
  owner.lpszClassName = kOwnerClass;

  // A class already registered for this instance, as on a repeated Create, is skipped, since
  // RegisterClassExW would fail for it.
  for (const WNDCLASSEXW* c : {&form, &owner}) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (::GetClassInfoExW(instance_, c->lpszClassName, &existing)) continue;
    if (!::RegisterClassExW(c)) return LastError();
  }
  if (!RegisterPictureBoxClass(instance_, form.hCursor)) return LastError();
  return kOk;
}

Status Win32NativeWindow::Create(const Form3Definition& def, const PixelLayout& layout) {
  // Only the pointer is kept: FormProc reads the label's colours through it while the window
  // lives, so the definition must outlive the window.
  definition_ = &def;
  SPC_TRY(RegisterClasses(def));

  // The hidden owner keeps Form3 off the taskbar: an owned window gets no
  // taskbar button.
  if (!owner_) {
    owner_ = ::CreateWindowExW(0, kOwnerClass, std::wstring(Wide(def.window.caption)).c_str(), WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, instance_, nullptr);
    if (!owner_) return LastError();
  }

  // No frame, caption, system menu, minimise or maximise box. The system
  // places the window (at 0, 0 for a popup); Load moves it before showing it.
  const PixelRect& client = layout[Index(ControlId::kForm3)];
  // `this` goes in as the creation parameter, which FormProc stores on WM_NCCREATE so that later
  // messages find this object.
  form_ = ::CreateWindowExW(0, kForm3Class, Wide(def.window.caption).c_str(), WS_POPUP | WS_CLIPCHILDREN, CW_USEDEFAULT,
                            CW_USEDEFAULT, client.width, client.height, owner_, nullptr, instance_, this);
  if (!form_) return LastError();
  ::SendMessageW(form_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig_.get()));
  ::SendMessageW(form_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_.get()));

  // The picture boxes, Picture5 to Picture1.
  for (const PictureBoxDefinition& p : def.pictures) {
    const int index = PictureIndex(p.id);
    PictureBox& box = pictures_[index];
    box.host = this;
    // Pictures marked kCentre share the centre bitmap, all others the corner one; systemColor
    // stays -1 unless the back colour is a system colour.
    box.bitmap = p.picture == Image::kCentre ? centre_.get() : corner_.get();
    box.systemColor = p.backColor.kind == Color::Kind::kSystem ? static_cast<int>(p.backColor.value) : -1;
    box.backColor = ToColorRef(p.backColor.value);
    box.tabIndex = p.tabIndex;
    const PixelRect& r = layout[Index(p.id)];
    pictureWindows_[index] = ::CreateWindowExW(
        0, kPictureBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, r.left, r.top, r.width,
        r.height, form_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + p.tabIndex)), instance_, &box);
    if (!pictureWindows_[index]) return LastError();
  }

  // Label1: a static control whose caption never shows.
  const LabelDefinition& l = def.label1;
  const PixelRect& lr = layout[Index(l.id)];
  label_ = ::CreateWindowExW(
      0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_LEFT | SS_NOPREFIX, lr.left, lr.top, lr.width,
      lr.height, form_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + l.tabIndex)), instance_, nullptr);
  if (!label_) return LastError();
  if (!labelFont_) {
    // Tenths of a point to logical pixels: 8.25 points rounds to 83 tenths, and at 96 dpi 83 × 96
    // / 720 = 11.07 rounds to 11; the minus sign asks GDI for a character height.
    const int points10 = static_cast<int>(std::lround(l.font.points * 10));
    const double dpiY = dpiY_;
    labelFont_.reset(::CreateFontW(-static_cast<int>(std::lround(points10 * dpiY / 720)), 0, 0, 0, l.font.weight,
                                   l.font.italic, l.font.underline, l.font.strikethrough,
                                   static_cast<DWORD>(l.font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(l.font.name).c_str()));
  }
  ::SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_.get()), FALSE);

  // Stacking from back to front: Label1, then Picture1 up to Picture5, which
  // ends in front of all others.
  ::SetWindowPos(label_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Slots 0 to 4 hold Picture1 to Picture5, so raising them in index order is what puts Picture5
  // in front.
  for (int i = 0; i < 5; ++i) {
    ::SetWindowPos(pictureWindows_[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return kOk;
}

HWND Win32NativeWindow::window(ControlId control) const {
  if (control == ControlId::kLabel1) return label_;
  const int index = PictureIndex(control);
  return index < 0 ? nullptr : pictureWindows_[index];
}

HWND Win32NativeWindow::Target(ControlId control) const {
  return control == ControlId::kForm3 ? form_ : window(control);
}

// The primary monitor: Windows puts its top-left corner at 0, 0 of the
// virtual screen, so window positions in screen coordinates are measured from
// it as they are.
Expected<ScreenMetrics> Win32NativeWindow::PrimaryScreen() {
  return ScreenMetrics{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), dpiX_, dpiY_};
}

Expected<PixelRect> Win32NativeWindow::Rect(ControlId control) {
  const HWND hwnd = Target(control);
  RECT r{};
  if (!::GetWindowRect(hwnd, &r)) return LastError();
  // A control's position is measured in its window's client area.
  if (control != ControlId::kForm3) ::MapWindowPoints(HWND_DESKTOP, form_, reinterpret_cast<POINT*>(&r), 2);
  return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

Status Win32NativeWindow::SetRect(ControlId control, const PixelRect& rect) {
  // SWP_NOZORDER leaves the stacking that Create set up untouched.
  if (!::SetWindowPos(Target(control), nullptr, rect.left, rect.top, rect.width, rect.height,
                      SWP_NOZORDER | SWP_NOACTIVATE)) {
    return LastError();
  }
  return kOk;
}

Status Win32NativeWindow::SetVisible(ControlId control, bool visible) {
  const HWND hwnd = Target(control);
  if (control != ControlId::kForm3) {
    ::ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
    return kOk;
  }
  if (!visible) {
    ::ShowWindow(hwnd, SW_HIDE);
    return kOk;
  }
  // Shown and painted at once, before anything else runs.
  ::ShowWindow(hwnd, SW_SHOW);
  ::SetForegroundWindow(hwnd);
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return kOk;
}

Expected<std::u16string> Win32NativeWindow::Text(ControlId control) {
  const HWND hwnd = Target(control);
  const int length = ::GetWindowTextLengthW(hwnd);
  // One more character than the length, for the terminating NUL that GetWindowTextW writes.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd, text.data(), length + 1);
  // The copy may be shorter than the reported length, or 0 on failure; the guard keeps a negative
  // count from wrapping in the size cast.
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return Utf16(text);
}

Status Win32NativeWindow::SetText(ControlId control, const std::u16string& text) {
  if (!::SetWindowTextW(Target(control), Wide(text).c_str())) return LastError();
  return kOk;
}

Expected<int> Win32NativeWindow::WrappedTextHeight(ControlId control, int width) {
  const HWND hwnd = Target(control);
  const int length = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(std::max(::GetWindowTextW(hwnd, text.data(), length + 1), 0)));
  // The text is measured in the label's font, whichever control is asked.
  HDC dc = ::GetDC(hwnd);
  if (!dc) return LastError();
  const HGDIOBJ old = ::SelectObject(dc, labelFont_.get());
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  // DT_CALCRECT keeps the width fixed and moves the bottom down to fit the wrapped lines, drawing
  // nothing.
  RECT r{0, 0, width, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
  // At least one line tall, so empty text still measures as one line of the font's height.
  return std::max<int>(r.bottom - r.top, metrics.tmHeight);
}

Status Win32NativeWindow::Destroy() {
  if (!form_) return kOk;
  // Destroying Form3 sends WM_NCDESTROY, which clears form_ and the control handles; the hidden
  // owner stays until the destructor.
  if (!::DestroyWindow(form_)) return LastError();
  return kOk;
}

Expected<std::int32_t> Win32NativeWindow::MessageBox(const std::u16string& prompt, std::int32_t style,
                                                     const std::u16string& title) {
  const int pressed = ::MessageBoxW(form_, Wide(prompt).c_str(), Wide(title).c_str(), static_cast<UINT>(style));
  // Zero is the system's failure result; any other value is the id of the button pressed.
  if (pressed == 0) return LastError();
  return pressed;
}

void Win32NativeWindow::SetBusy(bool busy) {
  busy_ = busy;
  // At once, under the mouse; the window and its pictures keep it when the
  // system asks them for their cursor (WM_SETCURSOR), while the launch
  // blocks the message loop.
  ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(busy ? 32514 : 32512)));  // IDC_WAIT, IDC_ARROW
}

bool Win32NativeWindow::SetBusyCursor(LPARAM hitTest) const {
  // Only the client area gets the wait cursor; any other hit test is left to the default handling.
  if (!busy_ || LOWORD(hitTest) != HTCLIENT) return false;
  ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  return true;
}

void Win32NativeWindow::FocusNextPicture(HWND from, bool backwards) {
  // The tab order: Label1 (which never takes the focus), Picture1 to Picture5.
  std::vector<const PictureBox*> order;
  for (const PictureBox& p : pictures_) order.push_back(&p);
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
  // The focused picture box's window is read for its PictureBox in its user data; a window holding
  // none of ours ends the search.
  const auto* current = reinterpret_cast<const PictureBox*>(::GetWindowLongPtrW(from, GWLP_USERDATA));
  auto at = std::find(order.begin(), order.end(), current);
  if (at == order.end()) return;
  const std::size_t n = order.size();
  // Going back adds n − 1, which is −1 modulo n: with five boxes, backwards from the first gives
  // (0 + 4) % 5 = 4, forwards from the last gives (4 + 1) % 5 = 0.
  const std::size_t next = (static_cast<std::size_t>(at - order.begin()) + (backwards ? n - 1 : 1)) % n;
  // The pointer's offset in pictures_ is the slot pictureWindows_ uses for the same box.
  const int index = static_cast<int>(order[next] - pictures_.data());
  ::SetFocus(pictureWindows_[index]);
}

LRESULT CALLBACK Win32NativeWindow::FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE carries the object passed to CreateWindowExW; messages before it find no pointer
  // and go straight to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32NativeWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_CTLCOLORSTATIC:
        // Only Label1 gets its colours, and only once a definition is known; the returned brush
        // paints the rest of its background.
        if (reinterpret_cast<HWND>(lparam) == self->label_ && self->definition_ != nullptr) {
          const LabelDefinition& l = self->definition_->label1;
          const auto dc = reinterpret_cast<HDC>(wparam);
          ::SetTextColor(dc, ToColorRef(l.foreColor.value));
          ::SetBkColor(dc, ToColorRef(l.backColor.value));
          return reinterpret_cast<LRESULT>(self->labelBrush_.get());
        }
        break;
      case WM_SETCURSOR:
        if (self->SetBusyCursor(lparam)) return TRUE;
        break;
      case WM_SETFOCUS:
        // The first control in the tab order that takes the focus.
        if (self->pictureWindows_[0]) ::SetFocus(self->pictureWindows_[0]);
        // Returning 0 keeps DefWindowProcW out, so the focus stays where it was just sent.
        return 0;
      case WM_NCDESTROY:
        // Unloaded: the window and its controls are gone.
        self->form_ = nullptr;
        self->label_ = nullptr;
        self->pictureWindows_.fill(nullptr);
        break;
      default:
        break;
    }
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace spc::win32
