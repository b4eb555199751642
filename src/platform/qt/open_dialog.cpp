#include "platform/qt/open_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QStringList>

#include "launcher/form3.h"
#include "platform/qt/qt_text.h"

namespace spc::qt {

namespace {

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

}  // namespace

Status QtOpenDialog::PutProperty(DispId id, const Variant& value) { return properties_.Put(id, value); }

Expected<Variant> QtOpenDialog::GetProperty(DispId id) { return properties_.Get(id); }

Status QtOpenDialog::Invoke(DispId id) {
  if (id != dispid::kShowOpen) return Status(code::kMemberNotFound);
  SPC_TRY(ShowOpen());
  if (!properties_.fileName().empty() && closedWithName_) closedWithName_();
  return kOk;
}

Status QtOpenDialog::ShowOpen() {
  FrenchFileTypes fileTypes;
  QFileDialog dialog(owner_ ? owner_() : nullptr);
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&fileTypes);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowTitle(ToQString(properties_.title()));
  // One file only. When the file must exist, a typed name of anything else is
  // refused with a warning and the dialog stays open.
  dialog.setFileMode((properties_.flags() & kFlagFileMustExist) != 0 ? QFileDialog::ExistingFile
                                                                     : QFileDialog::AnyFile);
  const QStringList filters = NameFilters(ToQString(properties_.filter()));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!properties_.fileName().empty()) dialog.selectFile(ToQString(properties_.fileName()));

  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  if ((properties_.flags() & kFlagShowHelp) != 0 && buttons != nullptr) {
    // A Help button with no help behind it: pressing it does nothing.
    buttons->addButton(QDialogButtonBox::Help);
  }
  QCheckBox* readOnly = nullptr;
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  if ((properties_.flags() & kFlagHideReadOnly) == 0 && grid != nullptr) {
    // The read-only option; the launcher never reads it, but the control
    // reports its state in its flags as the Windows dialog does.
    readOnly = new QCheckBox(ToQString(text::kDialogReadOnly), &dialog);
    readOnly->setObjectName(QStringLiteral("readOnly"));
    readOnly->setChecked((properties_.flags() & kFlagReadOnly) != 0);
    grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
  }

  // Modal over the launcher window; returns when the user has closed it.
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return kOk;  // a cancel keeps the name it had

  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) properties_.setFileName(FromQString(chosen.front()));
  if (readOnly != nullptr) {
    const std::int32_t flags = properties_.flags();
    properties_.setFlags(readOnly->isChecked() ? (flags | kFlagReadOnly) : (flags & ~kFlagReadOnly));
  }
  return kOk;
}

}  // namespace spc::qt
