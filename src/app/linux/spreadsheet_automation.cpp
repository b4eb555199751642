#include "app/linux/spreadsheet_automation.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>

#ifdef SPC_HAVE_LIBREOFFICE
#include <QCoreApplication>
#include <QEventLoop>

#include "launcher/form3.h"
#include "platform/libreoffice/libreoffice_automation.h"
#ifdef SPC_HAVE_XCB
#include "platform/qt/office_questions_x11.h"
#endif
#include "platform/qt/session.h"
#endif

namespace spc::app {

namespace {

// No spreadsheet application is registered with this build.
class NoSpreadsheet final : public SpreadsheetAutomation {
 public:
  Expected<std::unique_ptr<SpreadsheetGlobal>> CreateGlobal() override { return Status(code::kClassNotRegistered); }
  Expected<std::unique_ptr<Application>> CreateApplication() override { return Status(code::kClassNotRegistered); }
};

// The bound a busy office is given, in seconds, as the environment sets it
// (a whole number); nothing when it sets none that can be read.
[[maybe_unused]] std::optional<std::chrono::seconds> BusyCeiling(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long seconds = std::strtoul(text, &end, 10);
  if (*end != '\0' || errno != 0 || text[0] == '-' || seconds > 24UL * 3600) return std::nullopt;
  return std::chrono::seconds(seconds);
}

}  // namespace

DesktopSpreadsheet MakeSpreadsheetAutomation([[maybe_unused]] posix::EndRequest end) {
#ifdef SPC_HAVE_LIBREOFFICE
  libreoffice::Options options = libreoffice::DefaultOptions();
  options.end = end;
  if (const std::optional<std::chrono::seconds> ceiling = BusyCeiling(std::getenv("SPC_LAUNCHER_BUSY_CEILING"))) {
    options.busyCeiling = *ceiling;
  }
  // The workbook the user names in the Open dialog is loaded while they
  // choose, with the password the launcher opens it with.
  options.preloadPassword = std::u16string(text::kWorkbookPassword);
  // The launcher's window repaints while it waits for the office; the
  // user's input waits (nothing of the launcher's takes any then).
  options.whileWaiting = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
#ifdef SPC_HAVE_XCB
  // On X11 the office's questions are seen and waited for, and the office
  // the launcher starts is put on X11 with it; on Wayland alone other
  // programs' windows cannot be seen.
  options.questions = qt::X11OfficeQuestions::Make();
  if (options.questions) {
    options.officeEnvironment =
        qt::OfficeEnvironment([](const char* name) -> const char* { return std::getenv(name); });
    if (const std::string id = qt::X11OfficeQuestions::StartupId(); !id.empty()) {
      options.officeEnvironment.push_back("DESKTOP_STARTUP_ID=" + id);
    }
  }
#endif
  std::unique_ptr<libreoffice::OfficeAutomation> office = libreoffice::MakeAutomation(options);
  libreoffice::OfficeAutomation* const prepared = office.get();
  return {std::move(office), [prepared](const std::u16string& named) { prepared->Prepare(named); }};
#else
  return {std::make_unique<NoSpreadsheet>(), {}};
#endif
}

}  // namespace spc::app
