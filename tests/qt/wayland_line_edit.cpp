// The smallest Qt program that paints an empty line edit in a modal dialog, for
// Wayland compositors: it shows one for two seconds and exits with 0. Under
// Qt 6.4 and a compositor that offers text input v1 but no seat (a headless
// Weston) it crashes in Qt's own text-input code while painting the line
// edit's cursor, unless that protocol is left unused, which `--as-launcher`
// does as the launcher does, through its session settings.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "platform/qt/session.h"

int main(int argc, char* argv[]) {
  const bool asLauncher = argc > 1 && std::strcmp(argv[1], "--as-launcher") == 0;
  spc::qt::SessionPlatform session;
  if (!asLauncher) session.Restore();
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  session.Restore();
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  // Empty, as the Open dialog's file name field is: the direction of its
  // cursor is then asked of the input method.
  auto* edit = new QLineEdit(&dialog);
  layout->addWidget(edit);
  edit->setFocus();
  QTimer::singleShot(2000, &dialog, &QDialog::accept);
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
