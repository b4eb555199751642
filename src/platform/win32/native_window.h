// Form3 on Win32 as the window model drives it: a frameless popup window
// owned by a hidden window (so that it has no taskbar button), its five
// picture boxes as child windows painting their bitmap at its own size,
// Label1 as a static control, in pixels at the display's logical DPI, and
// the system's message box and cursors.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// clang-format off
// <windows.h> before the window's interface, whose MessageBox it would rename.
#include "platform/win32/windows_api.h"
#include "platform/native_window.h"
// clang-format on
#include "platform/win32/gdi.h"
#include "platform/win32/picture_box.h"

namespace spc::win32 {

// Window classes and control ids, for the tests that look at the window.
inline constexpr wchar_t kForm3Class[] = L"SpcForm3";
inline constexpr wchar_t kOwnerClass[] = L"SpcForm3Owner";
// A control's id is this plus its TabIndex: Label1 1000, Picture1 1001 ...
inline constexpr int kControlIdBase = 1000;

class Win32NativeWindow final : public NativeWindow, private PictureBoxHost {
 public:
  explicit Win32NativeWindow(HINSTANCE instance);
  ~Win32NativeWindow() override;
  Win32NativeWindow(const Win32NativeWindow&) = delete;
  Win32NativeWindow& operator=(const Win32NativeWindow&) = delete;

  HWND form3() const { return form_; }
  // The hidden window that owns Form3.
  HWND owner() const { return owner_; }
  // The child window of a control; nullptr for Form3 itself or when gone.
  HWND window(ControlId control) const;
  // The display's logical dots per inch on each axis (96: 15 twips a pixel).
  double dpiX() const { return dpiX_; }
  double dpiY() const { return dpiY_; }
  bool busy() const { return busy_; }

  Expected<ScreenMetrics> PrimaryScreen() override;
  Status Create(const Form3Definition& definition, const PixelLayout& layout) override;
  bool exists() const override { return form_ != nullptr; }
  Status Destroy() override;
  Expected<PixelRect> Rect(ControlId control) override;
  Status SetRect(ControlId control, const PixelRect& rect) override;
  Status SetVisible(ControlId control, bool visible) override;
  Expected<std::u16string> Text(ControlId control) override;
  Status SetText(ControlId control, const std::u16string& text) override;
  Expected<int> WrappedTextHeight(ControlId control, int width) override;
  Expected<std::int32_t> MessageBox(const std::u16string& prompt, std::int32_t style,
                                    const std::u16string& title) override;
  void SetBusy(bool busy) override;

 private:
  static LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  Status RegisterClasses(const Form3Definition& definition);
  void FocusNextPicture(HWND from, bool backwards) override;
  HWND Target(ControlId control) const;
  // Answers WM_SETCURSOR with the wait cursor while busy over the client area.
  bool SetBusyCursor(LPARAM hitTest) const override;

  HINSTANCE instance_;
  // The definition the window was made from: the label's colours.
  const Form3Definition* definition_ = nullptr;
  double dpiX_ = 96;
  double dpiY_ = 96;
  bool busy_ = false;
  HWND owner_ = nullptr;
  HWND form_ = nullptr;
  HWND label_ = nullptr;
  std::array<HWND, 5> pictureWindows_{};  // Picture1 to Picture5
  std::array<PictureBox, 5> pictures_{};  // Picture1 to Picture5
  BitmapHandle corner_;
  BitmapHandle centre_;
  IconHandle iconBig_;
  IconHandle iconSmall_;
  FontHandle labelFont_;
  BrushHandle formBrush_;
  BrushHandle labelBrush_;
};

}  // namespace spc::win32
