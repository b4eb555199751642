// The launcher run from start to end on the offscreen screen (1024 x 768, 15
// twips a pixel), with a test playing the user in the Open dialog and the
// message box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/linux/run_time.h"
#include "launcher/form3.h"
#include "platform/qt/qt_text.h"
#include "play_user.h"
#include "spreadsheet_double.h"

namespace spc::qt {
namespace {

using testing::SpreadsheetDouble;

// The dialog's title must equal this text, and the settings test also checks that it is 39
// characters long.
const QString kTitle = ToQString(text::kDialogTitle);

// Qt marks a button's mnemonic with '&', so removing it lets button texts compare against plain
// words such as "Annuler".
QString Stripped(QString buttonText) { return buttonText.remove(QLatin1Char('&')); }

// Each test runs the whole launcher against a SpreadsheetDouble, which counts the applications
// created and records the files opened. The files the test makes go under a temporary folder owned
// by the fixture.
class LauncherRun : public ::testing::Test {
 protected:
  // QTemporaryDir can fail to create its folder. Stopping here keeps any test from writing files
  // to a path that does not exist.
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  // Creates a file under the test's folder and returns its full path.
  QString MakeFile(const QString& relative) {
    const QString path = folder_.filePath(relative);
    // Creates the parent folders first, so nested relative paths such as "Cartes/carte-1.xls"
    // work.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte is enough to make an ordinary, non-empty file. QFile closes it when it goes out of
    // scope at the return.
    file.write("x");
    return path;
  }
  // Builds a path the same way but creates nothing, for names that must not exist.
  QString Missing(const QString& relative) const { return folder_.filePath(relative); }

  // The outcome comes back as an int, which the tests compare against Outcome values cast the same
  // way.
  int RunLauncher() { return app::Run(spreadsheet_); }

  SpreadsheetDouble spreadsheet_;

 private:
  QTemporaryDir folder_;
};

// Records what a widget looked like at a moment of the run.
struct Box {
  const char* name;
  QRect geometry;
};

// Everything is captured while the Open dialog is shown, because Form3 no longer exists once the
// run returns (checked at the end of the test).
TEST_F(LauncherRun, WindowAndPicturesStandWhereTheTwipsLayoutPutsThem) {
  std::vector<Box> seen;
  QRect window;
  Qt::WindowFlags flags;
  Qt::WindowStates states;
  QSize minimum, maximum;
  QString caption;
  bool iconLoaded = false, windowVisible = false, dialogOverWindow = false;
  QRect label1;
  bool label1Visible = true;
  QStringList stacking;

  // The callback runs once the Open dialog appears. All of Form3 is read there, and rejecting the
  // dialog then ends the run with no file chosen.
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    QWidget* form = TopLevel(QStringLiteral("Form3"));
    ASSERT_NE(form, nullptr);
    window = form->frameGeometry();
    flags = form->windowFlags();
    states = form->windowState();
    minimum = form->minimumSize();
    maximum = form->maximumSize();
    caption = form->windowTitle();
    iconLoaded = !form->windowIcon().pixmap(32, 32).isNull();
    windowVisible = form->isVisible();
    dialogOverWindow = dialog->parentWidget() == form;
    for (const char* name : {"Picture1", "Picture2", "Picture3", "Picture4", "Picture5"}) {
      auto* box = form->findChild<QWidget*>(QLatin1String(name));
      ASSERT_NE(box, nullptr) << name;
      seen.push_back({name, box->geometry()});
    }
    auto* label = form->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    label1 = label->geometry();
    label1Visible = label->isVisible();
    // For widgets, children() is in stacking order from back to front, so this list records the
    // z-order. Top-level children, such as the dialog itself, are skipped.
    for (QObject* child : form->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget != nullptr && !widget->isWindow()) stacking.append(widget->objectName());
    }
    dialog->reject();
  });

  EXPECT_EQ(RunLauncher(), static_cast<int>(Outcome::kNoFileChosen));

  // 15360 x 11520 twips: the window covers the screen, in normal state, with
  // neither frame nor taskbar button, and cannot be resized.
  EXPECT_EQ(window, QRect(0, 0, 1024, 768));
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  // Masking with WindowType_Mask compares the window type alone, leaving out the hint flags tested
  // around it.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(states, Qt::WindowNoState);
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(minimum, QSize(1024, 768));
  EXPECT_EQ(maximum, QSize(1024, 768));
  EXPECT_EQ(caption, QStringLiteral("plenavo"));
  EXPECT_TRUE(iconLoaded);
  EXPECT_TRUE(windowVisible);
  EXPECT_TRUE(dialogOverWindow);

  // Twips to the nearest pixel: 1536 -> 102.4, 1152 -> 76.8, 12249 -> 816.6,
  // 8793 -> 586.2, 6892.5 -> 459.5, 4972.5 -> 331.5; 1575 -> 105.
  const std::vector<Box> expected = {
      {"Picture1", QRect(102, 586, 105, 105)}, {"Picture2", QRect(102, 77, 105, 105)},
      {"Picture3", QRect(817, 77, 105, 105)},  {"Picture4", QRect(817, 586, 105, 105)},
      {"Picture5", QRect(460, 332, 105, 105)},
  };
  // Asserted before the loop, so a missing box stops the test instead of letting it index past the
  // end of seen.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].geometry, expected[i].geometry) << expected[i].name;
  }
  // Label1 centred (7612.5 twips -> 507.5), at its defined top (3240 -> 216)
  // and width (135 -> 9), hidden.
  EXPECT_EQ(label1.topLeft(), QPoint(508, 216));
  // 135 twips at 15 twips a pixel is exactly 9 pixels.
  EXPECT_EQ(label1.width(), 9);
  EXPECT_FALSE(label1Visible);
  // Back to front: Label1 behind everything, Picture5 in front.
  EXPECT_EQ(stacking, QStringList({"Label1", "Picture1", "Picture2", "Picture3", "Picture4", "Picture5"}));

  // The run must destroy its window, not just hide it.
  EXPECT_EQ(TopLevel(QStringLiteral("Form3")), nullptr) << "the window outlived the run";
}

// The pictures must be drawn at their own 100-pixel size in each 105-pixel box, with the rest of
// the box in its back colour. For Picture1 and Picture2 that colour is the scheme's Base colour.
TEST_F(LauncherRun, PicturesAreUnscaledInTheTopLeftCornerWithTheBackColourInTheFreeStrip) {
  // A colour scheme whose window background is not white tells the system
  // colour apart from the white of the other boxes.
  const QPalette original = QApplication::palette();
  QPalette scheme = original;
  const QColor schemeBackground(0x20, 0x40, 0x60);
  scheme.setColor(QPalette::Base, schemeBackground);
  // Set before the run, so the launcher's boxes pick up this palette when they are created.
  QApplication::setPalette(scheme);

  QImage shot;
  std::map<QString, QPoint> origin;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    QWidget* form = TopLevel(QStringLiteral("Form3"));
    ASSERT_NE(form, nullptr);
    // The dialog stands over the centre picture on screen; the window's own
    // rendering shows all five.
    shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* name : {"Picture1", "Picture2", "Picture3", "Picture4", "Picture5"}) {
      // Positions are taken relative to the form, which matches the coordinates of the grabbed
      // image.
      origin[QLatin1String(name)] = form->findChild<QWidget*>(QLatin1String(name))->pos();
    }
    dialog->reject();
  });
  RunLauncher();
  // Restored right after the run and before any assertion can stop the test, so later tests get
  // the normal palette.
  QApplication::setPalette(original);

  ASSERT_FALSE(shot.isNull());
  // Both reference pictures come from Qt resources. They are converted to RGB32, like the shot, so
  // pixels compare directly.
  const QImage corner = QImage(QStringLiteral(":/corner.bmp")).convertToFormat(QImage::Format_RGB32);
  const QImage centre = QImage(QStringLiteral(":/centre.bmp")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(corner.size(), QSize(100, 100));
  ASSERT_EQ(centre.size(), QSize(100, 100));

  struct Expectation {
    QString box;
    const QImage* picture;
    QColor strip;
  };
  const std::vector<Expectation> cases = {
      {"Picture1", &corner, schemeBackground}, {"Picture2", &corner, schemeBackground},
      {"Picture3", &corner, Qt::white},        {"Picture4", &corner, Qt::white},
      {"Picture5", &centre, Qt::white},
  };
  for (const Expectation& c : cases) {
    const QPoint at = origin[c.box];
    int wrongPicture = 0, wrongStrip = 0;
    // Each box is 105 pixels square (1575 twips) and each picture is 100 pixels. The top-left 100
    // x 100 square must match the picture pixel for pixel, and the 5-pixel strip along the right
    // and bottom must be the box's colour.
    for (int y = 0; y < 105; ++y) {
      for (int x = 0; x < 105; ++x) {
        // Masking with 0xFFFFFF drops the alpha byte, so only the colour is compared.
        const QRgb pixel = shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF;
        if (x < 100 && y < 100) {
          wrongPicture += pixel != (c.picture->pixel(x, y) & 0xFFFFFF);
        } else {
          wrongStrip += pixel != (c.strip.rgb() & 0xFFFFFF);
        }
      }
    }
    EXPECT_EQ(wrongPicture, 0) << c.box.toStdString() << ": picture pixels differ";
    EXPECT_EQ(wrongStrip, 0) << c.box.toStdString() << ": free strip not in the box's colour";
  }
  // The window around the boxes is white.
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

// Checks the Open dialog's settings: title, filter, mode, modality, buttons, the read-only box,
// the translated texts, and whether its text is actually drawn.
TEST_F(LauncherRun, OpenDialogCarriesTheLaunchersSettings) {
  QString title;
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool ownDialog = false, modal = false, applicationModal = false;
  bool helpPresent = false, helpChangedNothing = false;
  bool readOnlyOffered = false, readOnlyChecked = true;
  QString cancelText, openText;
  int inkPixels = 0;
  // Starts at -1, so the final check fails if the callback never reached the count.
  int charactersWithoutGlyph = -1;

  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    mode = dialog->fileMode();
    ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
    modal = dialog->isModal();
    applicationModal = dialog->windowModality() == Qt::ApplicationModal;
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    cancelText = Stripped(buttons->button(QDialogButtonBox::Cancel)->text());
    openText = Stripped(buttons->button(QDialogButtonBox::Open)->text());
    QPushButton* help = buttons->button(QDialogButtonBox::Help);
    helpPresent = help != nullptr;
    // Clicking Help must leave things as they were. After events are processed, the dialog must
    // still be visible, have no result, still be the active modal widget, and no new top-level
    // window may exist.
    if (help != nullptr) {
      const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
      QTest::mouseClick(help, Qt::LeftButton);
      QApplication::processEvents();
      helpChangedNothing = dialog->isVisible() && dialog->result() == 0 &&
                           QApplication::activeModalWidget() == dialog &&
                           QApplication::topLevelWidgets().size() == windowsBefore;
    }
    auto* readOnly = dialog->findChild<QCheckBox*>(QStringLiteral("readOnly"));
    readOnlyOffered = readOnly != nullptr && readOnly->isVisible();
    readOnlyChecked = readOnly != nullptr && readOnly->isChecked();
    // Fonts: the field's label must be drawn with glyphs, not left blank.
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    // Without a font Qt still draws boxes in place of the letters: ask the
    // font for every character as well.
    const QFontMetrics metrics(label->font());
    charactersWithoutGlyph = 0;
    // inFont reports, character by character, whether the label's font has a glyph for it; any
    // missing one counts.
    for (const QChar character : label->text()) charactersWithoutGlyph += !metrics.inFont(character);
    const QImage drawn = label->grab().toImage();
    const QColor ground = label->palette().color(QPalette::Window);
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        // Counts pixels whose grey level differs from the label's background by more than 80, that
        // is, drawn ink rather than background.
        inkPixels += qAbs(qGray(drawn.pixel(x, y)) - qGray(ground.rgb())) > 80;
      }
    }
    dialog->reject();
  });
  EXPECT_EQ(RunLauncher(), static_cast<int>(Outcome::kNoFileChosen));

  EXPECT_EQ(title, kTitle);
  EXPECT_EQ(title.size(), 39);
  EXPECT_EQ(filters, QStringList{QStringLiteral("Fichiers Excel (*.xls)")});
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_TRUE(ownDialog);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(applicationModal);
  EXPECT_TRUE(helpPresent);
  EXPECT_TRUE(helpChangedNothing);
  EXPECT_TRUE(readOnlyOffered);
  EXPECT_FALSE(readOnlyChecked);
  // Qt's French texts are loaded.
  EXPECT_EQ(cancelText, QStringLiteral("Annuler"));
  EXPECT_EQ(openText, QStringLiteral("Ouvrir"));
  EXPECT_EQ(charactersWithoutGlyph, 0) << "the dialog's font has no glyphs: is a font installed?";
  EXPECT_GT(inkPixels, 30) << "the dialog's text was not drawn";
}

// Cancel, Escape and the close box must each end the run with no file chosen. They must also start
// no office and leave neither Form3 nor the dialog behind.
TEST_F(LauncherRun, CancelEscapeOrCloseBoxChooseNothingAndStartNothing) {
  const std::vector<std::pair<const char*, std::function<void(QFileDialog*)>>> ways = {
      {"Cancel button",
       [](QFileDialog* d) {
         QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
       }},
      {"Escape key", [](QFileDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"close box", [](QFileDialog* d) { d->close(); }},
  };
  for (const auto& [way, close] : ways) {
    SCOPED_TRACE(way);
    // A name in the field that is never confirmed must not come back.
    const QString typedOnly = MakeFile(QStringLiteral("typed.xls"));
    // Structured bindings cannot be captured directly before C++20, so the callable is copied into
    // an init-capture.
    WhenShown<QFileDialog>([&, close = close](QFileDialog* dialog) {
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typedOnly);
      close(dialog);
    });
    EXPECT_EQ(RunLauncher(), static_cast<int>(Outcome::kNoFileChosen));
    EXPECT_EQ(spreadsheet_.applicationsCreated, 0);
    EXPECT_TRUE(spreadsheet_.opened.empty());
    EXPECT_EQ(TopLevel(QStringLiteral("Form3")), nullptr);
    EXPECT_EQ(TopLevel(QStringLiteral("CommonDialog1")), nullptr);
  }
}

// A path with a space, accented letters and "n°" must go through the hidden Label1 to the office
// exactly as chosen, with the wait cursor up while the office starts.
TEST_F(LauncherRun, ChosenPathWithBlanksAndAccentsReachesLabel1Unchanged) {
  const QString path = MakeFile(QStringLiteral("Dossier été/Carte à tester n° 1.xls"));
  // Label1 must never appear, not even for a moment.
  struct ShowWatch : QObject {
    int label1Shown = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Label1")) ++label1Shown;
      // Returning false lets every event carry on to its receiver.
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);

  QString caption;
  bool label1Hidden = false;
  bool waitCursorDuringLaunch = false;
  // Runs when the launcher creates the office application, so the cursor and the label are
  // inspected at that exact moment.
  spreadsheet_.onCreateApplication = [&] {
    // The office starts under the wait cursor.
    waitCursorDuringLaunch =
        QApplication::overrideCursor() != nullptr && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    // The launch reads the path from the hidden label.
    QWidget* form = TopLevel(QStringLiteral("Form3"));
    ASSERT_NE(form, nullptr);
    auto* label = form->findChild<QLabel*>(QStringLiteral("Label1"));
    caption = label->text();
    label1Hidden = label->isHidden();
  };
  WhenShown<QFileDialog>([&](QFileDialog* dialog) { TypeName(dialog, path); });
  const int status = RunLauncher();
  // Removed before the checks, so the filter does not outlive the test's local watch object.
  qApp->removeEventFilter(&watch);

  EXPECT_EQ(status, static_cast<int>(Outcome::kHandedOver));
  ASSERT_EQ(spreadsheet_.opened.size(), 1u);
  EXPECT_EQ(ToQString(spreadsheet_.opened.front()), path);
  EXPECT_EQ(spreadsheet_.applicationsCreated, 1);
  EXPECT_EQ(watch.label1Shown, 0);
  EXPECT_EQ(caption, path);
  EXPECT_TRUE(label1Hidden);
  EXPECT_TRUE(waitCursorDuringLaunch);
  // The override cursor must be restored once the run is over, leaving none set.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor outlived the window";
}

// When the dialog opens, the file name field must have the keyboard focus. Typing a prefix shared
// by two files must bring up no popup.
TEST_F(LauncherRun, TheFileNameHasTheKeyboardAndTypingInItOpensNoPopup) {
  // A popup (a completion list) would hold the keyboard while it is up, and
  // take keys the user sends to another window meanwhile.
  const QString path = MakeFile(QStringLiteral("Cartes/carte-1.xls"));
  MakeFile(QStringLiteral("Cartes/carte-2.xls"));
  bool fileNameFocused = false;
  std::string popup = "none";
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    fileNameFocused = dialog->focusWidget() == edit;
    // What a completion list would offer both files for; the list of files
    // is read in the background, so it is given time to come.
    QTest::keyClicks(edit, path.left(path.size() - 5));
    // Waits up to 20 times 50 ms, one second in all, and stops as soon as a popup appears.
    for (int i = 0; i < 20 && QApplication::activePopupWidget() == nullptr; ++i) QTest::qWait(50);
    if (QWidget* shown = QApplication::activePopupWidget()) popup = shown->metaObject()->className();
    dialog->reject();
  });
  EXPECT_EQ(RunLauncher(), static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_TRUE(fileNameFocused);
  EXPECT_EQ(popup, "none");
}

// While the dialog is up, the launcher is told a few times a second which
// file it names (what it may load ahead): the name typed, in full, or the
// file selected in the list.
TEST_F(LauncherRun, WhileTheUserChoosesTheLauncherHearsWhichFileTheDialogNames) {
  const QString typed = MakeFile(QStringLiteral("Cartes/carte-1.xls"));
  const QString selected = MakeFile(QStringLiteral("Cartes/carte-2.xls"));
  std::vector<QString> heard;
  // An empty QString until the first report arrives.
  const auto heardNow = [&] { return heard.empty() ? QString() : heard.back(); };
  QString afterTyping, afterSelecting;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, typed);
    // Waits up to 40 times 25 ms for the reported name to catch up with the text typed.
    for (int i = 0; i < 40 && heardNow() != typed; ++i) QTest::qWait(25);
    afterTyping = heardNow();
    // Then clicks the other in the dialog's list of its folder.
    edit->clear();
    dialog->setDirectory(QFileInfo(selected).absolutePath());
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(model, nullptr);
    QRect where;
    // The file system model fills its rows in the background, so visualRect stays empty until the
    // row for the selected file exists.
    for (int i = 0; i < 40 && where.isEmpty(); ++i) {
      QTest::qWait(25);
      where = list->visualRect(model->index(selected));
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where.center());
    for (int i = 0; i < 40 && heardNow() != selected; ++i) QTest::qWait(25);
    afterSelecting = heardNow();
    dialog->reject();
  });
  // This overload of Run also takes a callback that receives each name the dialog reports. The
  // callback appends them in order, and heardNow reads the last one.
  const int status = app::Run(spreadsheet_, [&](const std::u16string& named) { heard.push_back(ToQString(named)); });
  EXPECT_EQ(status, static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_EQ(afterTyping, typed);
  EXPECT_EQ(afterSelecting, selected);
  // Hearing names may lead to loading ahead, but it never starts the office in this run.
  EXPECT_EQ(spreadsheet_.applicationsCreated, 0);
}

// A typed name of a file that does not exist gets a message box that names the file. The Open
// dialog stays up afterwards and the office is never started.
TEST_F(LauncherRun, TypedNameOfAMissingFileIsRefusedAndTheDialogStaysOpen) {
  const QString missing = Missing(QStringLiteral("absent.xls"));
  bool stayedOpen = false;
  QString warning;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    // Registered before the name is typed, so the handler is in place when the message box
    // appears.
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      box->accept();
    });
    TypeName(dialog, missing);
    QApplication::processEvents();
    // Still visible and still the active modal widget, meaning the refusal left the user in the
    // dialog.
    stayedOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
    dialog->reject();
  });
  EXPECT_EQ(RunLauncher(), static_cast<int>(Outcome::kNoFileChosen));
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(warning.contains(QStringLiteral("absent.xls"))) << warning.toStdString();
  EXPECT_EQ(spreadsheet_.applicationsCreated, 0);
}

// A file the dialog accepts but the presence test finds absent ends the run with kFileAbsent. This
// comes after a modal box with its own title and text, a single OK button and no icon.
TEST_F(LauncherRun, AbsentFileGetsTheMessageBoxWithItsTitleTextAndSingleOkButton) {
  // A hidden file: the dialog can choose it, but it is no normal file, so
  // the presence test finds it absent.
  const QString hidden = MakeFile(QStringLiteral(".cartes été.xls"));
  QString title, prompt;
  QList<QAbstractButton*> buttons;
  QMessageBox::StandardButton only = QMessageBox::NoButton;
  QMessageBox::Icon icon = QMessageBox::Warning;
  bool modal = false;
  const QCursor* cursorOverBox = nullptr;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      prompt = box->text();
      buttons = box->buttons();
      // Reads a standard button only when the box has exactly one; otherwise NoButton makes the
      // check below fail.
      only = buttons.size() == 1 ? box->standardButton(buttons.front()) : QMessageBox::NoButton;
      icon = box->icon();
      modal = box->isModal();
      // A null override cursor means no wait cursor is showing over the box.
      cursorOverBox = QApplication::overrideCursor();
      QTest::mouseClick(buttons.front(), Qt::LeftButton);
    });
    TypeName(dialog, hidden);
  });
  // Acknowledging the box ends the whole run, and no office is started.
  EXPECT_EQ(RunLauncher(), static_cast<int>(Outcome::kFileAbsent));
  EXPECT_EQ(title, QStringLiteral("telvo"));
  EXPECT_EQ(prompt, ToQString(text::kFileAbsent));
  EXPECT_EQ(buttons.size(), 1);
  EXPECT_EQ(only, QMessageBox::Ok);
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_TRUE(modal);
  EXPECT_EQ(cursorOverBox, nullptr) << "the message box shows the wait cursor";
  EXPECT_EQ(spreadsheet_.applicationsCreated, 0);
}

}  // namespace
}  // namespace spc::qt
