// Plays the user of the launcher on Qt's offscreen platform: finds its
// windows and acts in its modal dialogs from inside their modal loops.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace spc::qt {

inline QWidget* TopLevel(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == name) return widget;
  }
  return nullptr;
}

// Plays the user: runs `action` on the modal window of type T as soon as it
// is shown, from inside the modal loop the launcher waits in.
template <class T>
inline void WhenShown(std::function<void(T*)> action) {
  auto* poll = new QTimer;
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  QObject::connect(poll, &QTimer::timeout, [poll, since, action] {
    auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
    if (shown == nullptr || !shown->isVisible()) {
      if (since->elapsed() < 10000) return;
      ADD_FAILURE() << "no " << T::staticMetaObject.className() << " was shown";
      poll->stop();
      poll->deleteLater();
      return;
    }
    poll->stop();
    poll->deleteLater();
    action(shown);
  });
  poll->start(10);
}

// Types a name into the dialog's file name field and presses Enter.
inline void TypeName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->setText(name);
  QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace spc::qt
