// The automation objects over one office session:
//
//   Global       Application -> the application; ActiveWorkbook -> the
//                office's current spreadsheet document, or the last one this
//                process opened
//   Application  DisplayAlerts, Visible, Workbooks
//   Workbooks    Open: as office_rules/workbook_open.h plans it, loads the
//                file with macros off (or finds it loaded while the user
//                chose, workbook_preload.h), shows it and allows its macros
//                for the user once the office has passed its open event
//                (workbook_macros.h), runs its Workbook_Open
//   Workbook     RunAutoMacros: runs Auto_Open through the document's script
//                provider
//
// No object here closes a document of the user's or ends the office: the
// only documents closed are those loaded ahead and not chosen.
#include "platform/libreoffice/libreoffice_automation.h"

#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/configuration/ReadWriteAccess.hpp>
#include <com/sun/star/configuration/XReadWriteAccess.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <optional>
#include <vector>

#include "platform/libreoffice/file_url.h"
#include "platform/libreoffice/load_arguments.h"
#include "platform/libreoffice/office_run.h"
#include "platform/libreoffice/office_session.h"
#include "platform/libreoffice/office_workbooks.h"
#include "platform/libreoffice/run_procedure.h"
#include "platform/libreoffice/uno_text.h"
#include "platform/libreoffice/workbook_macros.h"
#include "platform/libreoffice/workbook_preload.h"
#include "platform/libreoffice/xls_encryption.h"
#include "platform/office_rules/macro_lockdown.h"
#include "platform/office_rules/workbook_open.h"
#include "platform/posix/named_lock.h"
#include "support/diagnostics.h"
#include "support/utf.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using css::beans::PropertyValue;
using rtl::OUString;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace {

// What the automation's objects share for the whole run, whichever
// connection they came with.
struct RunState {
  // What the run did to the office (office_rules/run_record.h).
  std::shared_ptr<office::RunRecord> record;
  posix::EndRequest end;
  std::function<void()> whileWaiting;
  // The user's office, as the pipe to it names it.
  std::string office;
  // The alerts switch: off means every load goes through a handler that
  // aborts whatever the office would ask.
  bool alerts = true;
  // The workbook the run opened last, kept because the office's own current
  // component is unreliable without a window manager.
  Reference<css::frame::XModel> lastOpened;
  // Whether the office's administrator has turned macros off, once read.
  std::optional<bool> macrosLockedDown;
  // The workbook loaded while the user chooses, if the run loads one.
  std::unique_ptr<WorkbookPreload> preload;

  void Opened(const Reference<css::frame::XModel>& document) {
    lastOpened = document;
    record->openedWorkbook = true;
  }
  // The office's current spreadsheet document, else the last workbook the
  // run opened while it is still open; empty when there is none. On the
  // office's main thread.
  Reference<css::frame::XModel> ActiveWorkbook(OfficeSession& session) {
    try {
      const Reference<css::frame::XModel> current(session.desktop()->getCurrentComponent(), UNO_QUERY);
      if (current.is() && IsSpreadsheet(current)) return current;
    } catch (const uno::Exception&) {
    }
    if (lastOpened.is()) {
      try {
        // A closed document is disposed: any call on it fails.
        (void)lastOpened->getURL();
        if (lastOpened->getCurrentController().is()) return lastOpened;
      } catch (const uno::Exception&) {
      }
      lastOpened.clear();
    }
    return {};
  }
};

// One setting of the office's configuration at `path`, and whether the
// administrator locked it (finalized in a layer below the user's: a
// read-write access reports it read-only then).
office::Setting ReadSetting(const Reference<css::configuration::XReadWriteAccess>& access, const OUString& path) {
  using State = office::Setting::State;
  try {
    const uno::Any value = access->getByHierarchicalName(path);
    office::Setting setting{.state = State::kValue};
    bool flag = false;
    sal_Int32 number = 0;
    if (value >>= flag) {
      setting.value = flag ? 1 : 0;
    } else if (value >>= number) {
      setting.value = static_cast<int>(number);
    } else {
      return {.state = State::kUnreadable};
    }
    setting.locked =
        (access->getPropertyByHierarchicalName(path).Attributes & css::beans::PropertyAttribute::READONLY) != 0;
    return setting;
  } catch (const css::container::NoSuchElementException&) {
    return {.state = State::kAbsent};
  } catch (const uno::Exception&) {
    return {.state = State::kUnreadable};
  }
}

// Whether the office's administrator has turned the workbooks' macros off
// (office_rules/macro_lockdown.h), from the settings every profile gets
// from the administrator's layers. On the office's main thread; an office
// whose settings cannot be read is taken as locked down.
bool MacrosLockedDown(OfficeSession& session) {
  Reference<css::configuration::XReadWriteAccess> access;
  try {
    access = css::configuration::ReadWriteAccess::create(session.context(), "*");
  } catch (const uno::Exception&) {
  }
  if (!access.is()) {
    Note("the office's settings could not be read: its macros are taken as turned off");
    return true;
  }
  static constexpr char kScripting[] = "/org.openoffice.Office.Common/Security/Scripting/";
  const office::Setting disabled =
      ReadSetting(access, OUString::createFromAscii(kScripting) + "DisableMacrosExecution");
  const office::Setting level = ReadSetting(access, OUString::createFromAscii(kScripting) + "MacroSecurityLevel");
  return office::MacrosLockedDown(disabled, level);
}

class LoWorkbook : public Workbook {
 public:
  LoWorkbook(std::shared_ptr<OfficeSession> session, std::shared_ptr<RunState> run,
             Reference<css::frame::XModel> document)
      : session_(std::move(session)), run_(std::move(run)), document_(std::move(document)) {}

  Status RunAutoMacros(std::int32_t which, Lcid) override {
    const TimedCall timed("Workbook.RunAutoMacros");
    static constexpr const char16_t* kAutoMacros[] = {u"Auto_Open", u"Auto_Close", u"Auto_Activate",
                                                      u"Auto_Deactivate"};
    if (which < 1 || which > 4) return Status(code::kInvalidArgument, "Workbook.RunAutoMacros");
    if (run_->macrosLockedDown.value_or(false)) {
      return Status(code::kMacrosDisabled, "Workbook.RunAutoMacros", "the administrator has turned macros off");
    }
    // A macro may show, activate or close windows, and a macro that stops
    // opens the Basic IDE: the office's main thread.
    return session_->OnMainThread("Workbook.RunAutoMacros", [&] {
      return RunProcedure(*session_, document_, kAutoMacros[which - 1], ModuleKind::kStandard, true);
    });
  }

 private:
  std::shared_ptr<OfficeSession> session_;  // declared first: outlives the reference below
  std::shared_ptr<RunState> run_;
  Reference<css::frame::XModel> document_;
};

struct ApplicationState {
  bool visible = false;
  // The workbooks opened through the application, and whether each has been
  // shown since.
  struct Opened {
    Reference<css::frame::XModel> document;
    bool shown = false;
  };
  std::vector<Opened> opened;
};

// Shows a workbook opened through the application and brings it to the
// front; the first time, its macros come alive for the user
// (workbook_macros.h), which may fail without failing the show, unless the
// administrator has turned macros off.
Status Show(OfficeSession& session, RunState& run, ApplicationState::Opened& opened) {
  const bool first = !opened.shown;
  opened.shown = true;
  if (first && !run.macrosLockedDown.value_or(false)) {
    ReportFailure(ShowWithMacros(session, opened.document));
    return kOk;
  }
  return session.OnMainThread("showing the workbook", [&] {
    ShowAndRaise(opened.document);
    return Status(kOk);
  });
}

// The password among Open's options: a string, or none.
Expected<std::optional<std::u16string>> PasswordOf(const OpenOptions& options) {
  const Variant& given = options[kOpenPassword];
  if (given.type == VarType::kBstr) return std::optional<std::u16string>(given.text);
  if (given.type != VarType::kEmpty && given != Variant::Omitted()) {
    return Status(code::kTypeMismatch, "Workbooks.Open", "the password is no string");
  }
  return std::optional<std::u16string>();
}

class LoWorkbooks : public Workbooks {
 public:
  LoWorkbooks(std::shared_ptr<OfficeSession> session, std::shared_ptr<RunState> run,
              std::shared_ptr<ApplicationState> application)
      : session_(std::move(session)), run_(std::move(run)), application_(std::move(application)) {}

  Expected<std::unique_ptr<Workbook>> Open(const std::u16string& filename, const OpenOptions& options, Lcid) override {
    const TimedCall timed("Workbooks.Open");
    SPC_TRY_ASSIGN(const std::optional<std::u16string> password, PasswordOf(options));
    const std::optional<OUString> url = FileUrl(filename);
    if (!url) return Status(code::kBadFileName, "Workbooks.Open", "no file URL for the path");
    SPC_TRY_ASSIGN(const WorkbookFile file, EncryptionOf(filename, run_->end));
    const XlsEncryption& encryption = file.encryption;
    // The workbook loaded while the user chose is kept when it is this one,
    // as its file still is, and found below, left hidden; any other is
    // closed.
    if (run_->preload) SPC_TRY(run_->preload->Choose(*session_, filename, password, file.stamp, run_->end));
    // Another launcher that opens the same workbook in the same office (a
    // double double-click) is let finish: this one then finds the workbook
    // open, and loads it and runs its open event no second time.
    const std::optional<posix::NamedLock> opening =
        posix::NamedLock::Take(OpeningLockName(run_->office, *url), run_->end, run_->whileWaiting);
    if (!opening) return Status(code::kFail, "Workbooks.Open", "the launcher is ending");
    if (opening->waited()) Note("another launcher was opening the workbook: its open was waited for");
    // Always loaded hidden, then shown when the application is visible, so
    // that the workbook shows only once it is loaded.
    const std::vector<PropertyValue> arguments = LoadArguments({password, encryption, /*hidden=*/true, run_->alerts});

    // Loading makes a frame, showing and raising it activates it, and the
    // open event is a macro: all of it on the office's main thread.
    Reference<css::frame::XModel> document;
    office::OpenPlan plan;
    office::RunRecord& record = *run_->record;
    const Status opened = session_->OnMainThread("Workbooks.Open", [&]() -> Status {
      if (!run_->macrosLockedDown) run_->macrosLockedDown = MacrosLockedDown(*session_);
      const Reference<css::frame::XModel> open = OpenDocument(session_->desktop(), *url);
      plan = office::PlanOpen(!open.is()         ? office::Found::kNotOpen
                              : LeftHidden(open) ? office::Found::kLeftHidden
                                                 : office::Found::kOpen);
      document = open;
      if (plan.load) {
        record.loadUnderWay = true;
        SPC_TRY_ASSIGN(document, Load(session_->desktop(), *url, arguments));
      }
      run_->Opened(document);
      application_->opened.push_back({document, /*shown=*/!plan.firstShow});
      return kOk;
    });
    // The office answered the load, or the load goes on in an office given
    // up in the middle of it, which is left to the user (office_run.h).
    if (session_->abandoned() == OfficeSession::Abandoned::kNo) record.loadUnderWay = false;
    SPC_TRY(opened);
    // A workbook of an application that is not visible shows with it.
    if (application_->visible) SPC_TRY(Show(*session_, *run_, application_->opened.back()));
    if (plan.openEvent && !run_->macrosLockedDown.value_or(false)) {
      // The workbook's own open event, as when the workbook is opened by hand.
      SPC_TRY(session_->OnMainThread("Workbooks.Open", [&] {
        (void)RunProcedure(*session_, document, u"Workbook_Open", ModuleKind::kWorkbookDocument, application_->visible);
        return Status(kOk);
      }));
    }
    return std::unique_ptr<Workbook>(std::make_unique<LoWorkbook>(session_, run_, document));
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  std::shared_ptr<RunState> run_;
  std::shared_ptr<ApplicationState> application_;
};

class LoApplication : public Application {
 public:
  LoApplication(std::shared_ptr<OfficeSession> session, std::shared_ptr<RunState> run)
      : session_(std::move(session)), run_(std::move(run)), state_(std::make_shared<ApplicationState>()) {}

  Status PutDisplayAlerts(Lcid, VariantBool value) override {
    run_->alerts = value != kVariantFalse;
    return kOk;
  }

  Status PutVisible(Lcid, VariantBool value) override {
    const TimedCall timed("Application.Visible");
    state_->visible = value != kVariantFalse;
    if (!state_->visible || state_->opened.empty()) return kOk;
    for (ApplicationState::Opened& opened : state_->opened) SPC_TRY(Show(*session_, *run_, opened));
    return kOk;
  }

  Expected<std::unique_ptr<Workbooks>> GetWorkbooks() override {
    if (!session_->Alive()) return Status(code::kFail, "Application.Workbooks", "the office does not answer");
    return std::unique_ptr<Workbooks>(std::make_unique<LoWorkbooks>(session_, run_, state_));
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  std::shared_ptr<RunState> run_;
  std::shared_ptr<ApplicationState> state_;
};

class LoGlobal : public SpreadsheetGlobal {
 public:
  LoGlobal(std::shared_ptr<OfficeSession> session, std::shared_ptr<RunState> run)
      : session_(std::move(session)), run_(std::move(run)) {}

  Expected<std::unique_ptr<Application>> GetApplication() override {
    return std::unique_ptr<Application>(std::make_unique<LoApplication>(session_, run_));
  }

  Expected<std::unique_ptr<Workbook>> GetActiveWorkbook() override {
    Reference<css::frame::XModel> active;
    SPC_TRY(session_->OnMainThread("Global.ActiveWorkbook", [&] {
      active = run_->ActiveWorkbook(*session_);
      return Status(kOk);
    }));
    if (!active.is()) return std::unique_ptr<Workbook>();
    return std::unique_ptr<Workbook>(std::make_unique<LoWorkbook>(session_, run_, active));
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  std::shared_ptr<RunState> run_;
};

class LoAutomation : public OfficeAutomation {
 public:
  explicit LoAutomation(Options options) : run_(std::make_shared<RunState>()) {
    run_->end = options.end;
    run_->whileWaiting = options.whileWaiting;
    run_->office = options.pipeName;
    const std::optional<std::u16string> preloadPassword = options.preloadPassword;
    office_.emplace(std::move(options));
    run_->record = office_->record();
    // The load ahead follows the run's plan, which outlives it (reset below).
    if (preloadPassword) {
      run_->preload = std::make_unique<WorkbookPreload>(run_->office, *preloadPassword, office_->plan());
    }
  }

  // A workbook loaded ahead and never opened is closed before the run
  // decides what becomes of the office, also when a signal ends the run: in
  // the bounds of the run's end, whatever the end request.
  ~LoAutomation() override {
    if (!run_->preload) return;
    if (const std::shared_ptr<OfficeSession> session = office_->ForTheEnd()) run_->preload->Leave(*session);
    run_->preload.reset();
  }
  LoAutomation(const LoAutomation&) = delete;
  LoAutomation& operator=(const LoAutomation&) = delete;

  void Prepare(const std::u16string& named) override {
    office_->Prepare();
    if (!run_->preload) return;
    // Nothing is loaded once the run has given up: the plan says so.
    if (const std::shared_ptr<OfficeSession>& session = office_->connected()) run_->preload->Offer(*session, named);
  }

  Expected<std::unique_ptr<SpreadsheetGlobal>> CreateGlobal() override {
    const TimedCall timed("creating the global object");
    Expected<std::shared_ptr<OfficeSession>> session = office_->Connect();
    if (!session) return session.status().Named("creating the global object", "the office does not answer");
    return std::unique_ptr<SpreadsheetGlobal>(std::make_unique<LoGlobal>(std::move(*session), run_));
  }

  Expected<std::unique_ptr<Application>> CreateApplication() override {
    const TimedCall timed("creating the application");
    Expected<std::shared_ptr<OfficeSession>> session = office_->Connect();
    if (!session) return session.status().Named("creating the application", "the office does not answer");
    return std::unique_ptr<Application>(std::make_unique<LoApplication>(std::move(*session), run_));
  }

 private:
  // Every object of the process shares one connection while the office
  // answers. Made in the constructor; gone last, after what the objects
  // share.
  std::optional<OfficeRun> office_;
  std::shared_ptr<RunState> run_;
};

}  // namespace

std::unique_ptr<OfficeAutomation> MakeAutomation(const Options& options) {
  return std::make_unique<LoAutomation>(options);
}

}  // namespace spc::libreoffice
