/*
 * Builds Form3 and its controls as Win32 windows from kForm3Definition and serves the toolkit's
 * requests on them, converting between twips and pixels with the DPI read from the screen at
 * construction. CreateForm3 registers the classes, loads the shared GDI objects once, creates the
 * hidden owner, the form, the five picture boxes and the label, and fixes their stacking. Get,
 * Set, SetVisible, Caption and SetCaption then reach those windows through Target. FormProc binds
 * the form window to this object and clears the window handles when the form is destroyed, so
 * later calls find no window until LoadWindow recreates it. The busy flag ties ShowBusy, ClearBusy
 * and the WM_SETCURSOR answers together.
 */
#include "platform/win32/toolkit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "launcher/form3_definition.h"
#include "launcher/twips.h"
#include "platform/win32/dir_search.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/wide.h"

namespace spc::win32 {

namespace {

// COLORREF keeps red in the low byte, so 0xRRGGBB is unpacked: 0x123456 gives RGB(0x12, 0x34,
// 0x56).
COLORREF ToColorRef(std::uint32_t rrggbb) { return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

// Must run right after the failing call, before anything else can change the thread's last error.
Status LastError() { return FromWin32Error(::GetLastError()); }

}  // namespace

// A failed GetDC or a non-positive LOGPIXELS value leaves the default of 96 in place.
Win32Toolkit::Win32Toolkit(HINSTANCE instance) : instance_(instance) {
  if (HDC screen = ::GetDC(nullptr)) {
    const int dpiX = ::GetDeviceCaps(screen, LOGPIXELSX);
    const int dpiY = ::GetDeviceCaps(screen, LOGPIXELSY);
    if (dpiX > 0) dpiX_ = dpiX;
    if (dpiY > 0) dpiY_ = dpiY;
    ::ReleaseDC(nullptr, screen);
  }
}

// Member handles for the bitmaps, icons, font and brushes are destroyed after this body, in
// reverse order of declaration.
Win32Toolkit::~Win32Toolkit() {
  // The windows go first; the GDI objects they used are released after.
  if (form_) ::DestroyWindow(form_);
  if (owner_) ::DestroyWindow(owner_);
}

Status Win32Toolkit::RegisterClasses() {
  const Form3Definition& def = kForm3Definition;
  // Each GDI object is created only while its handle is empty, so a reload through CreateForm3
  // reuses the ones already made.
  if (!formBrush_) formBrush_.reset(::CreateSolidBrush(ToColorRef(def.window.backColor.value)));
  if (!labelBrush_) labelBrush_.reset(::CreateSolidBrush(ToColorRef(def.label1.backColor.value)));
  // Both icons are loaded under the big icon's check, at the system's large and small icon sizes.
  if (!iconBig_) {
    iconBig_.reset(static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(SPC_IDI_LAUNCHER), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    iconSmall_.reset(
        static_cast<HICON>(::LoadImageW(instance_, MAKEINTRESOURCEW(SPC_IDI_LAUNCHER), IMAGE_ICON,
                                        ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0)));
  }
  if (!corner_) {
    // A size of 0, 0 keeps the bitmap's own size; LR_CREATEDIBSECTION loads it as a DIB section.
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
  // The class brush paints the form's background in the defined colour.
  form.hbrBackground = formBrush_.get();
  form.lpszClassName = kForm3Class;

  WNDCLASSEXW owner{};
  owner.cbSize = sizeof owner;
  // The owner exists only to own Form3, so the default procedure handles all of its messages.
  owner.lpfnWndProc = ::DefWindowProcW;
  owner.hInstance = instance_;
  owner.hIcon = iconBig_.get();
  owner.lpszClassName = kOwnerClass;

  // A class already registered by an earlier call is skipped; only a real registration failure
  // returns an error.
  for (const WNDCLASSEXW* c : {&form, &owner}) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (::GetClassInfoExW(instance_, c->lpszClassName, &existing)) continue;
    if (!::RegisterClassExW(c)) return LastError();
  }
  // The picture boxes share the form's arrow cursor.
  if (!RegisterPictureBoxClass(instance_, form.hCursor)) return LastError();
  return kOk;
}

Status Win32Toolkit::CreateForm3() {
  // A second call while the form exists does nothing.
  if (form_) return kOk;
  SPC_TRY(RegisterClasses());
  const Form3Definition& def = kForm3Definition;

  // The hidden owner keeps Form3 off the taskbar: an owned window gets no
  // taskbar button.
  if (!owner_) {
    // The owner has zero size and is never shown; it carries the form's caption.
    owner_ = ::CreateWindowExW(0, kOwnerClass, std::wstring(Wide(def.window.caption)).c_str(), WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, instance_, nullptr);
    if (!owner_) return LastError();
  }

  // No frame, caption, system menu, minimise or maximise box. The system
  // places the window (at 0, 0 for a popup); Load moves it before showing it.
  SPC_TRY_ASSIGN(const int width, TwipsToPixels(def.window.clientWidth, dpiX_));
  // The client size is used as the window size, which holds because a WS_POPUP window with no
  // border has no frame.
  SPC_TRY_ASSIGN(const int height, TwipsToPixels(def.window.clientHeight, dpiY_));
  form_ = ::CreateWindowExW(0, kForm3Class, Wide(def.window.caption).c_str(), WS_POPUP | WS_CLIPCHILDREN, CW_USEDEFAULT,
                            CW_USEDEFAULT, width, height, owner_, nullptr, instance_, this);
  if (!form_) return LastError();
  ::SendMessageW(form_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig_.get()));
  ::SendMessageW(form_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall_.get()));

  // The picture boxes, Picture5 to Picture1.
  for (const PictureBoxDefinition& p : def.pictures) {
    // PictureIndex maps Picture1 to Picture5 onto 0 to 4, so both arrays stay in
    // Picture1-to-Picture5 order whatever order the definition lists them in.
    const int index = PictureIndex(p.id);
    PictureBox& box = pictures_[index];
    box.host = this;
    // Only a centre image gets centre_; any other picture value uses corner_.
    box.bitmap = p.picture == Image::kCentre ? centre_.get() : corner_.get();
    // For a system colour the value is a system colour index, and Paint then ignores backColor.
    box.systemColor = p.backColor.kind == Color::Kind::kSystem ? static_cast<int>(p.backColor.value) : -1;
    box.backColor = ToColorRef(p.backColor.value);
    box.tabIndex = p.tabIndex;
    SPC_TRY_ASSIGN(const int x, TwipsToPixels(p.left, dpiX_));
    SPC_TRY_ASSIGN(const int y, TwipsToPixels(p.top, dpiY_));
    SPC_TRY_ASSIGN(const int w, TwipsToPixels(p.width, dpiX_));
    SPC_TRY_ASSIGN(const int h, TwipsToPixels(p.height, dpiY_));
    pictureWindows_[index] = ::CreateWindowExW(
        0, kPictureBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, x, y, w, h, form_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + p.tabIndex)), instance_, &box);
    if (!pictureWindows_[index]) return LastError();
  }

  // Label1: a static control whose caption never shows.
  const LabelDefinition& l = def.label1;
  SPC_TRY_ASSIGN(const int lx, TwipsToPixels(l.left, dpiX_));
  SPC_TRY_ASSIGN(const int ly, TwipsToPixels(l.top, dpiY_));
  SPC_TRY_ASSIGN(const int lw, TwipsToPixels(l.width, dpiX_));
  SPC_TRY_ASSIGN(const int lh, TwipsToPixels(l.height, dpiY_));
  label_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SS_LEFT | SS_NOPREFIX, lx, ly,
                             lw, lh, form_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlIdBase + l.tabIndex)),
                             instance_, nullptr);
  if (!label_) return LastError();
  // The font is created once and kept across reloads.
  if (!labelFont_) {
    // The size goes to tenths of a point first and then to pixels. A 9.75-point font at 96 DPI
    // gives points10 = 98 (lround of 97.5) and a height of -lround(98 * 96 / 720) = -13; the
    // negative value asks for character height.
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
  // Each HWND_TOP call raises that picture above the ones before it, so Picture5 ends up in front.
  for (int i = 0; i < 5; ++i) {
    ::SetWindowPos(pictureWindows_[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return kOk;
}

// PictureIndex gives -1 for both Form3 and Label1; Label1 is answered first, so only Form3 reaches
// the nullptr result.
HWND Win32Toolkit::window(ControlId control) const {
  if (control == ControlId::kLabel1) return label_;
  const int index = PictureIndex(control);
  return index < 0 ? nullptr : pictureWindows_[index];
}

// Form3 maps to the form window itself, and every other control to its child window.
HWND Win32Toolkit::Target(ControlId control) const { return control == ControlId::kForm3 ? form_ : window(control); }

// The primary monitor: Windows puts its top-left corner at 0, 0 of the
// virtual screen, so window positions in screen coordinates are measured from
// it as they are.
Expected<float> Win32Toolkit::ScreenWidth() { return PixelsToTwips(::GetSystemMetrics(SM_CXSCREEN), dpiX_); }

// Uses the same measure as ScreenWidth on the vertical axis: 1080 pixels at 96 DPI is 16200 twips.
Expected<float> Win32Toolkit::ScreenHeight() { return PixelsToTwips(::GetSystemMetrics(SM_CYSCREEN), dpiY_); }

Expected<float> Win32Toolkit::Get(ControlId control, Dimension dimension) {
  const HWND hwnd = Target(control);
  if (!hwnd) return Status(code::kEmptyReference);
  RECT r{};
  // GetWindowRect gives screen coordinates; for the form they are used as they are.
  if (!::GetWindowRect(hwnd, &r)) return LastError();
  // A control's position is measured in its window's client area.
  if (control != ControlId::kForm3) ::MapWindowPoints(HWND_DESKTOP, form_, reinterpret_cast<POINT*>(&r), 2);
  switch (dimension) {
    case Dimension::kWidth:
      return PixelsToTwips(r.right - r.left, dpiX_);
    case Dimension::kHeight:
      return PixelsToTwips(r.bottom - r.top, dpiY_);
    case Dimension::kLeft:
      return PixelsToTwips(r.left, dpiX_);
    case Dimension::kTop:
      return PixelsToTwips(r.top, dpiY_);
  }
  // Reached only for a Dimension value outside the four cases.
  return Status(code::kInvalidArgument);
}

Status Win32Toolkit::Set(ControlId control, Dimension dimension, float twips) {
  const HWND hwnd = Target(control);
  if (!hwnd) return Status(code::kEmptyReference);
  RECT r{};
  if (!::GetWindowRect(hwnd, &r)) return LastError();
  // The rectangle is converted to the form's client coordinates because SetWindowPos places a
  // child relative to its parent's client area.
  if (control != ControlId::kForm3) ::MapWindowPoints(HWND_DESKTOP, form_, reinterpret_cast<POINT*>(&r), 2);
  const bool horizontal = dimension == Dimension::kWidth || dimension == Dimension::kLeft;
  // The axis picks the DPI: width and left use dpiX_, height and top use dpiY_.
  SPC_TRY_ASSIGN(const int pixels, TwipsToPixels(twips, horizontal ? dpiX_ : dpiY_));
  int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
  // Each call changes either the position or the size. The other part is kept from the current
  // rectangle, and the flag tells SetWindowPos to ignore it.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  switch (dimension) {
    case Dimension::kWidth:
      w = pixels;
      flags |= SWP_NOMOVE;
      break;
    case Dimension::kHeight:
      h = pixels;
      flags |= SWP_NOMOVE;
      break;
    case Dimension::kLeft:
      x = pixels;
      flags |= SWP_NOSIZE;
      break;
    case Dimension::kTop:
      y = pixels;
      flags |= SWP_NOSIZE;
      break;
  }
  // Negative sizes are refused. A negative left or top is accepted.
  if ((dimension == Dimension::kWidth || dimension == Dimension::kHeight) && pixels < 0) {
    return Status(code::kInvalidArgument);
  }
  if (!::SetWindowPos(hwnd, nullptr, x, y, w, h, flags)) return LastError();
  return kOk;
}

Status Win32Toolkit::SetVisible(ControlId control, bool visible) {
  const HWND hwnd = Target(control);
  if (!hwnd) return Status(code::kEmptyReference);
  // SW_SHOWNA shows a control without activating the form.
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

Expected<std::u16string> Win32Toolkit::Caption(ControlId control) {
  // Only the form and the label have captions; picture boxes are refused.
  if (control != ControlId::kForm3 && control != ControlId::kLabel1) return Status(code::kInvalidArgument);
  const HWND hwnd = Target(control);
  if (!hwnd) return Status(code::kEmptyReference);
  const int length = ::GetWindowTextLengthW(hwnd);
  // The extra character leaves room for the terminating NUL that GetWindowTextW writes. The string
  // is then cut to the count actually copied, which is 0 on failure.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return Utf16(text);
}

Status Win32Toolkit::SetCaption(ControlId control, const std::u16string& caption) {
  if (control != ControlId::kForm3 && control != ControlId::kLabel1) return Status(code::kInvalidArgument);
  const HWND hwnd = Target(control);
  if (!hwnd) return Status(code::kEmptyReference);
  if (!::SetWindowTextW(hwnd, Wide(caption).c_str())) return LastError();
  // Setting the label's caption also resizes the label, so its height follows its text.
  return control == ControlId::kLabel1 ? ResizeLabelToCaption() : kOk;
}

// AutoSize with WordWrap: the label keeps its width and takes the height of
// its caption wrapped at word breaks to that width.
Status Win32Toolkit::ResizeLabelToCaption() {
  RECT bounds{};
  // Only the client width matters here, because it is the wrap width.
  if (!::GetClientRect(label_, &bounds)) return LastError();
  const int length = ::GetWindowTextLengthW(label_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(std::max(::GetWindowTextW(label_, text.data(), length + 1), 0)));
  HDC dc = ::GetDC(label_);
  if (!dc) return LastError();
  const HGDIOBJ old = ::SelectObject(dc, labelFont_.get());
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  // With DT_CALCRECT and zero height, DrawTextW draws nothing and sets r.bottom to the height of
  // the text wrapped at that width.
  RECT r{0, 0, bounds.right, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(label_, dc);
  // The label is always at least one line high: if DrawTextW gives 0 for an empty caption and
  // tmHeight is 16, the height is 16.
  const int height = std::max<int>(r.bottom - r.top, metrics.tmHeight);
  RECT w{};
  ::GetWindowRect(label_, &w);
  // The window width is kept; only the height changes.
  if (!::SetWindowPos(label_, nullptr, 0, 0, w.right - w.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)) {
    return LastError();
  }
  return kOk;
}

Status Win32Toolkit::LoadWindow() { return form_ ? kOk : CreateForm3(); }

// Busy is cleared even when there is no form. FormProc's WM_NCDESTROY clears the handles, and the
// owner window stays.
Status Win32Toolkit::UnloadWindow() {
  ClearBusy();
  if (!form_) return kOk;
  const HWND form = form_;
  if (!::DestroyWindow(form)) return LastError();
  return kOk;
}

Expected<std::int32_t> Win32Toolkit::MessageBox(const std::u16string& prompt, std::int32_t buttons,
                                                const std::u16string& title) {
  // The wait is over: the message box and the window under it show the
  // normal cursor.
  ClearBusy();
  // When unloaded, form_ is null and the box has no owner window.
  const int pressed = ::MessageBoxW(form_, Wide(prompt).c_str(), Wide(title).c_str(), static_cast<UINT>(buttons));
  // MessageBoxW returns 0 only on failure; otherwise it returns the id of the button pressed.
  if (pressed == 0) return LastError();
  return pressed;
}

Expected<std::u16string> Win32Toolkit::DirectorySearch(const std::u16string& path, std::int32_t attributes) {
  return win32::DirectorySearch(path, attributes);
}

Expected<std::int32_t> Win32Toolkit::TextCompare(const std::u16string& left, const std::u16string& right) {
  return win32::TextCompare(left, right);
}

// Compares code units with no locale or case folding, unlike TextCompare.
bool Win32Toolkit::ExactEqual(const std::u16string& left, const std::u16string& right) { return left == right; }

void Win32Toolkit::ShowBusy() {
  // Does nothing while already busy or with no form; this is the only place busy_ turns on.
  if (busy_ || !form_) return;
  busy_ = true;
  // At once, under the mouse; the window and its pictures keep it when the
  // system asks them for their cursor (WM_SETCURSOR), while the launch
  // blocks the message loop.
  ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
}

void Win32Toolkit::ClearBusy() {
  // Only clears when busy, so the arrow cursor is not forced at other times.
  if (!busy_) return;
  busy_ = false;
  ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
}

bool Win32Toolkit::SetBusyCursor(LPARAM hitTest) const {
  // Answers only over the client area; other hit tests get the default cursor handling.
  if (!busy_ || LOWORD(hitTest) != HTCLIENT) return false;
  ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  return true;
}

void Win32Toolkit::FocusNextPicture(HWND from, bool backwards) {
  // The tab order: Label1 (which never takes the focus), Picture1 to Picture5.
  std::vector<const PictureBox*> order;
  for (const PictureBox& p : pictures_) order.push_back(&p);
  // The list is sorted by tabIndex on each call, so the order follows the defined tab indices, not
  // the array order.
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
  // The pointer stored at WM_NCCREATE tells which picture `from` is; a window whose pointer is not
  // in pictures_ leaves the focus unchanged.
  const auto* current = reinterpret_cast<const PictureBox*>(::GetWindowLongPtrW(from, GWLP_USERDATA));
  auto at = std::find(order.begin(), order.end(), current);
  if (at == order.end()) return;
  const std::size_t n = order.size();
  // Adding n - 1 modulo n steps back without going negative. With 5 boxes, backwards from position
  // 0 gives (0 + 4) % 5 = 4, and forwards from 4 gives 0.
  const std::size_t next = (static_cast<std::size_t>(at - order.begin()) + (backwards ? n - 1 : 1)) % n;
  // The pointer difference from the start of pictures_ gives the array index of the chosen box.
  const int index = static_cast<int>(order[next] - pictures_.data());
  ::SetFocus(pictureWindows_[index]);
}

LRESULT CALLBACK Win32Toolkit::FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages that arrive before WM_NCCREATE find no pointer and go straight to DefWindowProcW.
  auto* self = reinterpret_cast<Win32Toolkit*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_CTLCOLORSTATIC:
        // Only the label gets its defined text and background colours; the returned brush paints
        // the rest of its background.
        if (reinterpret_cast<HWND>(lparam) == self->label_) {
          const LabelDefinition& l = kForm3Definition.label1;
          const auto dc = reinterpret_cast<HDC>(wparam);
          ::SetTextColor(dc, ToColorRef(l.foreColor.value));
          ::SetBkColor(dc, ToColorRef(l.backColor.value));
          return reinterpret_cast<LRESULT>(self->labelBrush_.get());
        }
        break;
      case WM_SETCURSOR:
        // While busy, this keeps the wait cursor over the form's client area for the length of the
        // launch.
        if (self->SetBusyCursor(lparam)) return TRUE;
        break;
      case WM_SETFOCUS:
        // The first control in the tab order that takes the focus.
        if (self->pictureWindows_[0]) ::SetFocus(self->pictureWindows_[0]);
        return 0;
      case WM_NCDESTROY:
        // Unloaded: the window and its controls are gone.
        self->form_ = nullptr;
        self->label_ = nullptr;
        // From here on window() and Target() return null, so Get, Set and the others return
        // kEmptyReference until LoadWindow recreates the form.
        self->pictureWindows_.fill(nullptr);
        break;
      default:
        break;
    }
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace spc::win32
