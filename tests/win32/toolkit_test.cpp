// The Windows program's toolkit: the contract every toolkit keeps, then
// Form3 as Win32 makes it (the window and controls made from the
// definition, their sizes in whole pixels, the hidden label, unload) and the
// system's message box.
// clang-format off
#include "platform/win32/native_window.h"
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "contract/loaded_model.h"
#include "contract/toolkit_contract.h"
#include "launcher/form3.h"
#include "launcher/form3_definition.h"
#include "launcher/twips.h"
#include "launcher/window_model.h"
#include "platform/win32/native_system.h"
#include "window_search.h"

namespace spc::win32 {
namespace {

using namespace testing;

// The toolkit as the program makes it.
struct WindowsToolkit : contract::LoadedModel<Win32NativeWindow, Win32NativeSystem> {
  WindowsToolkit() : LoadedModel(::GetModuleHandleW(nullptr)) {}
};

class Win32UnderTest final : public contract::ToolkitUnderTest {
 public:
  Toolkit& toolkit() override { return toolkit_.model; }
  float Applied(float twips, Dimension dimension) const override {
    const bool across = dimension == Dimension::kWidth || dimension == Dimension::kLeft;
    const double dpi = across ? toolkit_.window.dpiX() : toolkit_.window.dpiY();
    return PixelsToTwips(*TwipsToPixels(twips, dpi), dpi);
  }

 private:
  WindowsToolkit toolkit_;
};

using contract::ToolkitContract;
INSTANTIATE_TEST_SUITE_P(Win32, ToolkitContract,
                         ::testing::Values(contract::ToolkitMaker{"Win32",
                                                                  [] { return std::make_unique<Win32UnderTest>(); }}),
                         contract::MakerName);

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(win_.exists()); }

  // A defined size as the toolkit applies it: whole pixels.
  float Applied(float twips, double dpi) const { return PixelsToTwips(*TwipsToPixels(twips, dpi), dpi); }
  float Value(ControlId c, Dimension d) {
    const Expected<float> v = tk_.Get(c, d);
    return v.ok() ? *v : -1;
  }

  WindowsToolkit toolkit_;
  Win32NativeWindow& win_ = toolkit_.window;
  WindowModel& tk_ = toolkit_.model;
};

TEST_F(ToolkitTest, Form3IsAFramelessHiddenPopupOwnedByAHiddenWindow) {
  const HWND form = win_.form3();
  const LONG_PTR style = ::GetWindowLongPtrW(form, GWL_STYLE);
  const LONG_PTR exStyle = ::GetWindowLongPtrW(form, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_BORDER), 0);
  EXPECT_EQ(exStyle & (WS_EX_APPWINDOW | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME), 0);
  EXPECT_FALSE(::IsWindowVisible(form));
  // An owned window gets no taskbar button; the owner itself never shows.
  EXPECT_EQ(::GetWindow(form, GW_OWNER), win_.owner());
  EXPECT_FALSE(::IsWindowVisible(win_.owner()));
  EXPECT_EQ(TextOf(form), L"plenavo");
  EXPECT_NE(::SendMessageW(form, WM_GETICON, ICON_BIG, 0), 0);
  // Without a frame the client area is the whole window.
  RECT window{}, client{};
  ::GetWindowRect(form, &window);
  ::GetClientRect(form, &client);
  EXPECT_EQ(window.right - window.left, client.right);
  EXPECT_EQ(window.bottom - window.top, client.bottom);
}

TEST_F(ToolkitTest, SizesAreTheDefinedTwipsInWholePixels) {
  const double tx = win_.dpiX(), ty = win_.dpiY();
  const Form3Definition& def = kForm3Definition;
  EXPECT_EQ(Value(ControlId::kForm3, Dimension::kWidth), Applied(def.window.clientWidth, tx));
  EXPECT_EQ(Value(ControlId::kForm3, Dimension::kHeight), Applied(def.window.clientHeight, ty));
  for (const PictureBoxDefinition& p : def.pictures) {
    EXPECT_EQ(Value(p.id, Dimension::kLeft), Applied(p.left, tx));
    EXPECT_EQ(Value(p.id, Dimension::kTop), Applied(p.top, ty));
    EXPECT_EQ(Value(p.id, Dimension::kWidth), Applied(p.width, tx));
    EXPECT_EQ(Value(p.id, Dimension::kHeight), Applied(p.height, ty));
  }
  EXPECT_EQ(Value(ControlId::kLabel1, Dimension::kWidth), Applied(def.label1.width, tx));
  EXPECT_EQ(Value(ControlId::kLabel1, Dimension::kHeight), Applied(def.label1.height, ty));
  if (tx == 96) {
    // At 96 DPI every defined size is a whole number of pixels.
    EXPECT_EQ(Value(ControlId::kForm3, Dimension::kWidth), 10755);
    EXPECT_EQ(Value(ControlId::kPicture5, Dimension::kWidth), 1575);
  }
}

TEST_F(ToolkitTest, ControlsStackFromPicture5InFrontToLabel1Behind) {
  std::vector<int> ids;
  for (HWND c = ::GetWindow(win_.form3(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    ids.push_back(::GetDlgCtrlID(c));
  EXPECT_EQ(ids, (std::vector<int>{1005, 1004, 1003, 1002, 1001, 1000}));
  EXPECT_EQ(ClassOf(win_.window(ControlId::kLabel1)), L"Static");
  EXPECT_EQ(ClassOf(win_.window(ControlId::kPicture1)), kPictureBoxClass);
}

TEST_F(ToolkitTest, TabRunsFromPicture1ToPicture5AgainstTheStacking) {
  ASSERT_TRUE(tk_.SetVisible(ControlId::kLabel1, false).ok());
  ASSERT_TRUE(tk_.SetVisible(ControlId::kForm3, true).ok());
  ::SetFocus(win_.form3());
  // Label1 comes first in the tab order but never takes the focus.
  EXPECT_EQ(::GetFocus(), win_.window(ControlId::kPicture1));
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    ::SendMessageW(::GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    order.push_back(::GetDlgCtrlID(::GetFocus()));
  }
  EXPECT_EQ(order, (std::vector<int>{1002, 1003, 1004, 1005, 1001}));
  ASSERT_TRUE(tk_.SetVisible(ControlId::kForm3, false).ok());
}

TEST_F(ToolkitTest, PositionsRoundTripAndImpossibleValuesFail) {
  ASSERT_TRUE(tk_.Set(ControlId::kPicture3, Dimension::kLeft, 1500).ok());
  ASSERT_TRUE(tk_.Set(ControlId::kPicture3, Dimension::kTop, -300).ok());
  EXPECT_EQ(Value(ControlId::kPicture3, Dimension::kLeft), Applied(1500, win_.dpiX()));
  EXPECT_EQ(Value(ControlId::kPicture3, Dimension::kTop), Applied(-300, win_.dpiY()));
  EXPECT_EQ(Value(ControlId::kPicture3, Dimension::kWidth), Applied(1575, win_.dpiX()));
  // Half pixels go away from zero, as on the Linux desktop: Picture5's left
  // on a 1366-pixel-wide screen, 9457.5 twips, is 630.5 pixels at 96 DPI.
  const struct {
    float twips;
    int pixelsAt96;
  } halves[] = {{9457.5f, 631}, {-7.5f, -1}, {22.5f, 2}};
  for (const auto& c : halves) {
    ASSERT_TRUE(tk_.Set(ControlId::kPicture5, Dimension::kLeft, c.twips).ok());
    RECT r{};
    ::GetWindowRect(win_.window(ControlId::kPicture5), &r);
    ::MapWindowPoints(HWND_DESKTOP, win_.form3(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, *TwipsToPixels(c.twips, win_.dpiX())) << c.twips;
    if (win_.dpiX() == 96) {
      EXPECT_EQ(r.left, c.pixelsAt96) << c.twips;
    }
  }
  const Expected<float> screenWidth = tk_.ScreenWidth();
  ASSERT_TRUE(screenWidth.ok());
  ASSERT_TRUE(tk_.Set(ControlId::kForm3, Dimension::kWidth, *screenWidth).ok());
  EXPECT_EQ(Value(ControlId::kForm3, Dimension::kWidth), *screenWidth);
  EXPECT_EQ(tk_.Set(ControlId::kForm3, Dimension::kLeft, 3e30f), Status(code::kOverflow));
  EXPECT_FALSE(tk_.Set(ControlId::kForm3, Dimension::kWidth, -15).ok());
  EXPECT_EQ(Value(ControlId::kForm3, Dimension::kWidth), *screenWidth);
}

TEST_F(ToolkitTest, Label1KeepsItsWidthAndItsCaptionWhileHidden) {
  ASSERT_TRUE(tk_.SetVisible(ControlId::kLabel1, false).ok());
  const float width = Value(ControlId::kLabel1, Dimension::kWidth);
  const std::u16string path = u"Z:\\tmp\\Dossier de travail\\Cartes S.P.C. & été\\classeur numéro 1.xls";
  ASSERT_TRUE(tk_.SetCaption(ControlId::kLabel1, path).ok());
  EXPECT_EQ(*tk_.Caption(ControlId::kLabel1), path);
  EXPECT_EQ(Value(ControlId::kLabel1, Dimension::kWidth), width);
  // The height follows the wrapped caption.
  EXPECT_GT(Value(ControlId::kLabel1, Dimension::kHeight), kForm3Definition.label1.height);
  EXPECT_FALSE(::IsWindowVisible(win_.window(ControlId::kLabel1)));
  EXPECT_FALSE(tk_.Caption(ControlId::kPicture1).ok());
}

// Unloading destroys the window and its controls at once (the refusals that
// follow are the contract's).
TEST_F(ToolkitTest, UnloadDestroysTheWindowAtOnce) {
  const HWND form = win_.form3();
  const HWND label = win_.window(ControlId::kLabel1);
  ASSERT_TRUE(tk_.UnloadWindow().ok());
  EXPECT_FALSE(::IsWindow(form));
  EXPECT_FALSE(::IsWindow(label));
  EXPECT_FALSE(win_.exists());
  ASSERT_TRUE(tk_.LoadWindow().ok());
  EXPECT_TRUE(::IsWindow(win_.form3()));
  EXPECT_FALSE(::IsWindowVisible(win_.form3()));
}

// The cursor as the thread of the message box has it, read by a timer while
// the box is on screen.
HCURSOR cursorDuringBox = nullptr;
std::atomic<bool> cursorReadDuringBox{false};
void CALLBACK ReadCursorDuringBox(HWND, UINT, UINT_PTR, DWORD) {
  const HWND box = ::FindWindowW(L"#32770", L"telvo");
  if (box == nullptr || !::IsWindowVisible(box)) return;
  cursorDuringBox = ::GetCursor();
  cursorReadDuringBox = true;
}

// The wait cursor from the choice of a workbook until the window unloads or a
// message box shows; the message box itself has the normal cursor.
TEST_F(ToolkitTest, BusyCursorLastsUntilTheMessageBoxOrTheUnload) {
  const HCURSOR wait = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));
  const HCURSOR arrow = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  ASSERT_TRUE(tk_.SetVisible(ControlId::kForm3, true).ok());
  // What the window and a picture answer when the system asks for their
  // cursor over their client area.
  auto cursorOver = [&](HWND hwnd) {
    ::SetCursor(nullptr);
    ::SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return ::GetCursor();
  };
  EXPECT_EQ(cursorOver(win_.form3()), arrow);

  tk_.ShowBusy();
  EXPECT_EQ(::GetCursor(), wait);
  EXPECT_EQ(cursorOver(win_.form3()), wait);
  EXPECT_EQ(cursorOver(win_.window(ControlId::kPicture5)), wait);

  std::thread user([&] {
    const HWND box = WaitForWindow(DialogTitled(L"telvo"));
    ASSERT_NE(box, nullptr);
    // The box's modal loop runs the timer below (its messages come last, so
    // a slow machine may take a while).
    WaitUntil([] { return cursorReadDuringBox.load(); });
    Press(box, IDOK);
  });
  // Read on this thread from inside the message box's modal loop.
  cursorDuringBox = nullptr;
  cursorReadDuringBox = false;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, ReadCursorDuringBox);
  ASSERT_TRUE(tk_.MessageBox(u"Fichier absent", kOkOnly, u"telvo").ok());
  user.join();
  ::KillTimer(nullptr, timer);
  EXPECT_FALSE(win_.busy());
  EXPECT_TRUE(cursorReadDuringBox) << "the message box's loop never ran the timer";
  EXPECT_EQ(cursorDuringBox, arrow) << "wait cursor: " << wait;
  EXPECT_EQ(cursorOver(win_.form3()), arrow);

  tk_.ShowBusy();
  ASSERT_TRUE(win_.busy());
  ASSERT_TRUE(tk_.UnloadWindow().ok());
  EXPECT_FALSE(win_.busy());
  EXPECT_EQ(::GetCursor(), arrow);
}

TEST_F(ToolkitTest, TheMessageBoxHasThePromptTheTitleAndOneOkButton) {
  const std::wstring prompt(text::kFileAbsent.begin(), text::kFileAbsent.end());
  const HWND form = win_.form3();
  std::thread user([&] {
    const HWND box = WaitForWindow(DialogTitled(L"telvo"));
    ASSERT_NE(box, nullptr);
    // Owned by Form3, which is loaded (hidden or not).
    EXPECT_EQ(::GetWindow(box, GW_OWNER), form);
    const std::vector<std::wstring> texts = ChildTexts(box);
    EXPECT_NE(std::find(texts.begin(), texts.end(), prompt), texts.end());
    EXPECT_NE(::GetDlgItem(box, IDOK), nullptr);
    for (int other : {IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE}) {
      const HWND button = ::GetDlgItem(box, other);
      EXPECT_TRUE(!button || !::IsWindowVisible(button)) << other;
    }
    Press(box, IDOK);
  });
  const Expected<std::int32_t> pressed =
      tk_.MessageBox(std::u16string(text::kFileAbsent), kOkOnly, std::u16string(text::kMessageTitle));
  user.join();
  ASSERT_TRUE(pressed.ok());
  EXPECT_EQ(*pressed, IDOK);
}

}  // namespace
}  // namespace spc::win32
