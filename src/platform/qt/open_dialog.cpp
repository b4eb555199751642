#include "platform/qt/open_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <chrono>

#include "platform/qt/centre_over.h"
#include "platform/qt/qt_text.h"

namespace spc::qt {

namespace {

// The dialog's own words in French, which Qt's translations do not all
// bring: the file list's types and the read-only box. "%1" stands for the
// file's extension.
namespace text {
constexpr std::u16string_view kDialogDrive = u"Disque";
constexpr std::u16string_view kDialogFolder = u"Dossier";
constexpr std::u16string_view kDialogFile = u"Fichier";
constexpr std::u16string_view kDialogFileOfType = u"Fichier %1";
constexpr std::u16string_view kDialogReadOnly = u"Ouvrir en lecture seule";
}  // namespace text

// How often, while the dialog is open, the launcher readies what it will need.
constexpr std::chrono::milliseconds kWhileOpenInterval{25};

// "description|pattern|description|pattern..." as Qt's name filters. Qt
// reads a filter's patterns from the parentheses that end it: a description
// that already ends with its patterns is kept as it is, so that the list shows
// exactly the description; otherwise the patterns are appended.
QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString listed = QStringLiteral("(%1)").arg(patterns);
    filters.append(description.endsWith(listed) ? description : QStringLiteral("%1 %2").arg(description, listed));
  }
  return filters;
}

// The file list's type column in French, from the name alone. Qt's own
// provider asks the MIME database, whose texts are English and whose loading
// costs more than the rest of the listing.
class FrenchFileTypes final : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return ToQString(info.isRoot() ? text::kDialogDrive : text::kDialogFolder);
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? ToQString(text::kDialogFile) : ToQString(text::kDialogFileOfType).arg(suffix.toUpper());
  }
};

// Keeps the dialog over the launcher's window. A window manager places new
// windows by its own policy: openbox, for one, may first put the launcher's
// window on its first monitor and move it to the primary only after the
// dialog has been centred over it. When either moves and the dialog is no
// longer over the window, it is centred over it again, a few times at most
// (a window manager that insists has the last word).
class StayOverOwner final : public QObject {
 public:
  StayOverOwner(QWidget* dialog, QWidget* owner) : dialog_(dialog), owner_(owner) {
    if (owner_ == nullptr) return;
    dialog_->installEventFilter(this);
    owner_->installEventFilter(this);
    // A move that Qt learns of before the dialog shows is looked at again
    // once it is on screen, and later still: on a busy machine the window
    // manager may place the windows seconds after they are mapped.
    for (const int milliseconds : {100, 300, 700, 1500, 3000}) {
      QTimer::singleShot(milliseconds, this, [this] { Correct(); });
    }
  }
  ~StayOverOwner() override {
    if (owner_ == nullptr) return;
    dialog_->removeEventFilter(this);
    owner_->removeEventFilter(this);
  }
  StayOverOwner(const StayOverOwner&) = delete;
  StayOverOwner& operator=(const StayOverOwner&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move) Correct();
    return QObject::eventFilter(watched, event);
  }

 private:
  void Correct() {
    if (!dialog_->isVisible() || corrections_ >= 5) return;
    // Where the display server has them, where it can say so: then Qt's
    // own idea of the windows (which may be of an owner that the window
    // manager has not placed yet, a few pixels at the screen's corner) is
    // not used at all.
    switch (CentreOverOnX11(dialog_, owner_)) {
      case Placement::kMoved:
        ++corrections_;
        return;
      case Placement::kLeft:
        return;
      case Placement::kUnknown:
        break;
    }
    if (owner_->frameGeometry().contains(dialog_->frameGeometry().center())) return;
    ++corrections_;
    dialog_->move(owner_->frameGeometry().center() - dialog_->rect().center());
  }

  QWidget* dialog_;
  QWidget* owner_;
  int corrections_ = 0;
};

// The file the dialog names now, in full: the one file selected in its list
// (clicked, reached with the arrow keys, or matched by the name typed), else
// the name in its file name field taken from the folder it shows; empty when
// it names no file, or several. Nothing here looks at the disk: the list's
// model knows what it shows.
QString NamedFile(const QFileDialog& dialog) {
  if (const auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
      list != nullptr && list->selectionModel() != nullptr) {
    const auto* model = qobject_cast<const QFileSystemModel*>(list->model());
    QStringList files;
    for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
      if (model == nullptr || !model->isDir(row)) files.append(row.data(QFileSystemModel::FilePathRole).toString());
    }
    if (files.size() == 1) return files.front();
    if (files.size() > 1) return {};
  }
  const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString name = field != nullptr ? field->text().trimmed() : QString();
  if (name.isEmpty() || name.contains(QLatin1Char('"'))) return {};
  return QDir::cleanPath(dialog.directory().absoluteFilePath(name));
}

}  // namespace

Expected<std::optional<OpenDialogChoice>> QtOpenDialog::Show(const OpenDialogSettings& settings) {
  FrenchFileTypes fileTypes;
  QWidget* const owner = owner_ ? owner_() : nullptr;
  QFileDialog dialog(owner);
  const StayOverOwner stayOverOwner(&dialog, owner);
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&fileTypes);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowTitle(ToQString(settings.title));
  // One file only. When the file must exist, a typed name of anything else is
  // refused with a warning and the dialog stays open.
  dialog.setFileMode((settings.flags & kFlagFileMustExist) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  const QStringList filters = NameFilters(ToQString(settings.filter));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!settings.fileName.empty()) dialog.selectFile(ToQString(settings.fileName));

  // No completion list under the file name: Qt shows it as a popup that
  // holds the keyboard while it is up, so that keys the user then sends to
  // another window (another launcher's dialog, the window manager's Alt+Tab)
  // would come here instead.
  if (auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) fileName->setCompleter(nullptr);

  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  if ((settings.flags & kFlagShowHelp) != 0 && buttons != nullptr) {
    // A Help button with no help behind it: pressing it does nothing.
    buttons->addButton(QDialogButtonBox::Help);
  }
  QCheckBox* readOnly = nullptr;
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if ((settings.flags & kFlagHideReadOnly) == 0 && grid != nullptr) {
    // The read-only option; the launcher never reads it, but the control
    // reports its state in its flags as the Windows dialog does.
    readOnly = new QCheckBox(ToQString(text::kDialogReadOnly), &dialog);
    readOnly->setObjectName(QStringLiteral("readOnly"));
    readOnly->setChecked((settings.flags & kFlagReadOnly) != 0);
    grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
  }

  // While the user chooses, from the moment the dialog is on screen (so
  // that nothing readied meanwhile delays its appearance).
  QTimer whileOpen;
  if (whileOpen_) {
    const auto readying = [this, &dialog] {
      if (dialog.windowHandle() == nullptr || !dialog.windowHandle()->isExposed()) return;
      whileOpen_(FromQString(NamedFile(dialog)));
    };
    whileOpen.setInterval(kWhileOpenInterval);
    QObject::connect(&whileOpen, &QTimer::timeout, &dialog, readying);
    // A name typed or a file selected is handed over at once, not at the
    // next tick: what is readied for it starts the sooner.
    if (auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      QObject::connect(fileName, &QLineEdit::textChanged, &dialog, readying);
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, readying);
    whileOpen.start();
  }

  // Modal over the launcher window; returns when the user has closed it.
  dialog.setWindowModality(Qt::ApplicationModal);
  const int result = dialog.exec();
  whileOpen.stop();
  const QStringList chosen = dialog.selectedFiles();
  if (result != QDialog::Accepted || chosen.isEmpty()) return std::optional<OpenDialogChoice>();

  OpenDialogChoice choice{FromQString(chosen.front()), settings.flags};
  if (readOnly != nullptr) {
    choice.flags = readOnly->isChecked() ? (choice.flags | kFlagReadOnly) : (choice.flags & ~kFlagReadOnly);
  }
  return std::optional<OpenDialogChoice>(std::move(choice));
}

}  // namespace spc::qt
