// The toolkit of the Linux desktop on the offscreen screen (1024 x 768 at 96
// dots per inch, 15 twips a pixel): the contract every toolkit keeps, then
// what Qt's own window, message box and collation add.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "contract/toolkit_contract.h"
#include "desktop_toolkit.h"
#include "launcher/twips.h"

namespace spc::qt {
namespace {

using enum ControlId;
using enum Dimension;

class QtUnderTest final : public contract::ToolkitUnderTest {
 public:
  Toolkit& toolkit() override { return desktop_.model; }
  float Applied(float twips, Dimension) const override { return PixelsToTwips(*TwipsToPixels(twips, 96), 96); }

 private:
  DesktopToolkit desktop_;
};

using contract::ToolkitContract;
INSTANTIATE_TEST_SUITE_P(Qt, ToolkitContract,
                         ::testing::Values(contract::ToolkitMaker{"Qt",
                                                                  [] { return std::make_unique<QtUnderTest>(); }}),
                         contract::MakerName);

TEST(QtToolkit, ScreenIsMeasuredInTwipsAndTheWindowIsMadeHidden) {
  DesktopToolkit desktop;
  EXPECT_EQ(*desktop.model.ScreenWidth(), 15360.0f);
  EXPECT_EQ(*desktop.model.ScreenHeight(), 11520.0f);
  EXPECT_FALSE(desktop.widget()->isVisible());
  EXPECT_EQ(desktop.widget()->objectName(), QStringLiteral("Form3"));
}

TEST(QtToolkit, TwipsBecomeTheNearestPixel) {
  struct Case {
    float twips;
    int pixels;
  };
  // 15 twips a pixel; halves go away from zero.
  const Case cases[] = {{0, 0},      {7, 0},      {8, 1},      {6892.5f, 460}, {4972.5f, 332},
                        {1536, 102}, {8793, 586}, {-7.5f, -1}, {-22, -1}};
  DesktopToolkit desktop;
  QWidget* box = desktop.widget()->findChild<QWidget*>(QStringLiteral("Picture5"));
  for (const Case& c : cases) {
    ASSERT_TRUE(desktop.model.Set(kPicture5, kLeft, c.twips).ok()) << c.twips;
    EXPECT_EQ(box->x(), c.pixels) << c.twips;
    EXPECT_EQ(*desktop.model.Get(kPicture5, kLeft), c.pixels * 15.0f) << c.twips;
  }
}

TEST(QtToolkit, Label1GrowsDownwardsWithItsWrappedCaptionAndShowsItAsText) {
  DesktopToolkit desktop;
  auto* label = desktop.widget()->findChild<QLabel*>(QStringLiteral("Label1"));
  ASSERT_TRUE(desktop.model.SetVisible(kLabel1, false).ok());
  const std::u16string path = u"/home/équipe qualité/Cartes de contrôle/atelier n° 3/ligne B/classeur été.xls";
  ASSERT_TRUE(desktop.model.SetCaption(kLabel1, path).ok());
  EXPECT_EQ(*desktop.model.Get(kLabel1, kWidth), 135.0f);
  EXPECT_GT(*desktop.model.Get(kLabel1, kHeight), 360.0f);
  EXPECT_TRUE(label->isHidden());
  ASSERT_TRUE(desktop.model.SetCaption(kLabel1, u"<b>a</b>").ok());
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Answers the message box that shows next with the button of `text`, and
// tells what was seen of it.
struct BoxSeen {
  bool shown = false;
  QWidget* parent = nullptr;
  QStringList buttons;
  const QCursor* cursor = nullptr;
};
void PressWhenShown(const QString& text, BoxSeen& seen) {
  QTimer::singleShot(0, [text, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    seen.shown = box != nullptr;
    if (box == nullptr) return;
    seen.parent = box->parentWidget();
    seen.cursor = QApplication::overrideCursor();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text().remove(QLatin1Char('&'));
    for (QAbstractButton* b : box->buttons()) {
      if (b->text().remove(QLatin1Char('&')) == text) b->click();
    }
  });
}

// The Windows message box's styles, answered with the Windows ids, over the
// window while it is loaded.
TEST(QtToolkit, TheMessageBoxHasTheButtonsOfItsStyleAndAnswersTheirIds) {
  DesktopToolkit desktop;
  ASSERT_TRUE(desktop.model.SetVisible(kForm3, true).ok());
  struct Case {
    std::int32_t style;
    int buttons;
    QString press;
    std::int32_t answer;
  };
  // Qt's own button texts (English here: no translation is installed).
  const Case cases[] = {
      {kOkOnly, 1, "OK", 1},    {1, 2, "Cancel", 2},       {2 | 0x10, 3, "Retry", 4},      {3 | 0x20, 3, "No", 7},
      {4 | 0x100, 2, "Yes", 6}, {5 | 0x30, 2, "Retry", 4}, {6 | 0x40, 3, "Continuer", 11},
  };
  for (const Case& c : cases) {
    BoxSeen seen;
    PressWhenShown(c.press, seen);
    const Expected<std::int32_t> answer = desktop.model.MessageBox(u"Fichier absent", c.style, u"telvo");
    ASSERT_TRUE(seen.shown) << c.style;
    EXPECT_EQ(seen.parent, desktop.widget()) << c.style;
    EXPECT_EQ(seen.buttons.size(), c.buttons) << c.style;
    ASSERT_TRUE(answer.ok()) << c.style;
    EXPECT_EQ(*answer, c.answer) << c.style;
  }
}

// The wait cursor from the choice of a workbook until the window unloads or a
// message box shows; the message box itself has the normal cursor.
TEST(QtToolkit, BusyCursorLastsUntilTheMessageBoxOrTheUnload) {
  DesktopToolkit desktop;
  ASSERT_TRUE(desktop.model.SetVisible(kForm3, true).ok());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  desktop.model.ShowBusy();
  desktop.model.ShowBusy();  // once only: one restore ends it
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  BoxSeen seen;
  seen.cursor = QApplication::overrideCursor();
  PressWhenShown(QStringLiteral("OK"), seen);
  ASSERT_TRUE(desktop.model.MessageBox(u"Fichier absent", kOkOnly, u"telvo").ok());
  EXPECT_TRUE(seen.shown);
  EXPECT_EQ(seen.cursor, nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  desktop.model.ShowBusy();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  ASSERT_TRUE(desktop.model.UnloadWindow().ok());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(desktop.widget(), nullptr);
  // No window, nothing to wait over.
  desktop.model.ShowBusy();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Text comparison follows the user's locale: in French an accented letter
// sorts with its base letter, not after every unaccented one as its code
// unit would.
TEST(QtToolkit, TextComparisonFollowsTheLocalesOrder) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  DesktopToolkit desktop;
  EXPECT_EQ(*desktop.model.TextCompare(u"été", u"f"), -1);
  EXPECT_EQ(*desktop.model.TextCompare(u"Été", u"ete"), 1);
  EXPECT_EQ(*desktop.model.TextCompare(u"B", u"a"), 1);
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace spc::qt
