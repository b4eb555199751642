// The automation objects over one office session:
//
//   Global       Application -> the application; ActiveWorkbook -> the
//                office's current spreadsheet document, or the last one this
//                process opened
//   Application  DisplayAlerts, Visible, Workbooks
//   Workbooks    Open: loads the file with macros off, shows it and allows its
//                macros for the user once the office has passed its open
//                event (workbook_macros.h), runs its Workbook_Open
//   Workbook     RunAutoMacros: runs Auto_Open through the document's script
//                provider
//
// No object here closes a document or ends the office.
#include "platform/libreoffice/libreoffice_automation.h"

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <optional>
#include <vector>

#include "platform/libreoffice/file_url.h"
#include "platform/libreoffice/load_arguments.h"
#include "platform/libreoffice/office_run.h"
#include "platform/libreoffice/office_session.h"
#include "platform/libreoffice/run_procedure.h"
#include "platform/libreoffice/uno_text.h"
#include "platform/libreoffice/workbook_macros.h"
#include "support/diagnostics.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using css::beans::PropertyValue;
using rtl::OUString;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;

namespace {

class LoWorkbook : public Workbook {
 public:
  LoWorkbook(std::shared_ptr<OfficeSession> session, Reference<css::frame::XModel> document)
      : session_(std::move(session)), document_(std::move(document)) {}

  Status RunAutoMacros(std::int32_t which, Lcid) override {
    const TimedCall timed("Workbook.RunAutoMacros");
    static constexpr const char16_t* kAutoMacros[] = {u"Auto_Open", u"Auto_Close", u"Auto_Activate",
                                                      u"Auto_Deactivate"};
    if (which < 1 || which > 4) return Status(code::kInvalidArgument, "Workbook.RunAutoMacros");
    // A macro may show, activate or close windows, and a macro that stops
    // opens the Basic IDE: the office's main thread.
    return session_->OnMainThread("Workbook.RunAutoMacros", [&] {
      return RunProcedure(*session_, document_, kAutoMacros[which - 1], ModuleKind::kStandard, true);
    });
  }

 private:
  std::shared_ptr<OfficeSession> session_;  // declared first: outlives the reference below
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
// (workbook_macros.h), which may fail without failing the show.
Status Show(OfficeSession& session, ApplicationState::Opened& opened) {
  if (!opened.shown) {
    opened.shown = true;
    ReportFailure(ShowWithMacros(session, opened.document));
    return kOk;
  }
  return session.OnMainThread("showing the workbook", [&] {
    ShowAndRaise(opened.document);
    return Status(kOk);
  });
}

class LoWorkbooks : public Workbooks {
 public:
  LoWorkbooks(std::shared_ptr<OfficeSession> session, std::shared_ptr<ApplicationState> application)
      : session_(std::move(session)), application_(std::move(application)) {}

  Expected<std::unique_ptr<Workbook>> Open(const std::u16string& filename, const OpenOptions& options, Lcid) override {
    const TimedCall timed("Workbooks.Open");
    std::optional<std::u16string> password;
    const Variant& given = options[kOpenPassword];
    if (given.type == VarType::kBstr) {
      password = given.text;
    } else if (given.type != VarType::kEmpty && given != Variant::Omitted()) {
      return Status(code::kTypeMismatch, "Workbooks.Open", "the password is no string");
    }

    const std::optional<OUString> url = FileUrl(filename);
    if (!url) return Status(code::kBadFileName, "Workbooks.Open", "no file URL for the path");
    // Always loaded hidden, then shown when the application is visible, so
    // that the workbook shows only once it is loaded.
    SPC_TRY_ASSIGN(const std::vector<PropertyValue> arguments,
                   LoadArguments({filename, password, /*hidden=*/true, session_->alerts, session_->endRequest()}));

    // Loading makes a frame, showing and raising it activates it, and the
    // open event is a macro: all of it on the office's main thread.
    Reference<css::frame::XModel> document;
    bool loaded = false;
    const Status opened = session_->OnMainThread("Workbooks.Open", [&]() -> Status {
      // A workbook that is already open is not loaded again, and its open
      // event does not run again: it only becomes the active one. One that
      // a run which gave up left loaded hidden, which nothing has shown, is
      // handled as that run would have handled it: shown with its macros,
      // and its open event run.
      if (const Reference<css::frame::XModel> open = OpenDocument(*url); open.is()) {
        const bool leftHidden = LeftHidden(open);
        document = open;
        loaded = leftHidden;
        session_->SetLastOpened(open);
        application_->opened.push_back({open, /*shown=*/!leftHidden});
        return kOk;
      }
      try {
        const Reference<css::frame::XComponentLoader> loader(session_->desktop(), UNO_QUERY);
        session_->SetLoadUnderWay(true);
        const Reference<uno::XInterface> loaded_component = loader->loadComponentFromURL(
            *url, "_default", 0, Sequence<PropertyValue>(arguments.data(), static_cast<sal_Int32>(arguments.size())));
        document.set(loaded_component, UNO_QUERY);
        // The office refused the file (a wrong password, a lock, a corrupt
        // file: with alerts off, its question was answered "abort").
        if (!document.is()) return Status(code::kFail, "Workbooks.Open", "the office loaded nothing");
        if (!IsSpreadsheet(document)) {
          // Not a workbook (a text file, say): it is not left open.
          const Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
          if (closeable.is()) closeable->close(true);
          return Status(code::kFail, "Workbooks.Open", "not a spreadsheet");
        }
      } catch (const uno::Exception& e) {
        return Status(code::kFail, "Workbooks.Open", MessageOf(e.Message));
      }
      loaded = true;
      session_->SetLastOpened(document);
      application_->opened.push_back({document, /*shown=*/false});
      return kOk;
    });
    // The office answered the load, or the load goes on in an office given
    // up in the middle of it, which is left to the user (office_run.h).
    if (session_->abandoned() == OfficeSession::Abandoned::kNo) session_->SetLoadUnderWay(false);
    SPC_TRY(opened);
    // A workbook of an application that is not visible shows with it.
    if (application_->visible) SPC_TRY(Show(*session_, application_->opened.back()));
    if (loaded) {
      // The workbook's own open event, as when the workbook is opened by hand.
      SPC_TRY(session_->OnMainThread("Workbooks.Open", [&] {
        (void)RunProcedure(*session_, document, u"Workbook_Open", ModuleKind::kWorkbookDocument, application_->visible);
        return Status(kOk);
      }));
    }
    return std::unique_ptr<Workbook>(std::make_unique<LoWorkbook>(session_, document));
  }

 private:
  // Whether a document was loaded hidden, as the launcher loads, and has not
  // been shown since: what a run that gave up in the middle of its load
  // leaves.
  static bool LeftHidden(const Reference<css::frame::XModel>& document) {
    try {
      bool hidden = false;
      for (const PropertyValue& argument : document->getArgs()) {
        if (argument.Name == "Hidden") argument.Value >>= hidden;
      }
      if (!hidden) return false;
      const Reference<css::frame::XController> controller = document->getCurrentController();
      if (!controller.is() || !controller->getFrame().is()) return true;
      const Reference<css::awt::XWindow2> window(controller->getFrame()->getContainerWindow(), UNO_QUERY);
      return !window.is() || !window->isVisible();
    } catch (const uno::Exception&) {
      return false;
    }
  }

  // The open spreadsheet document loaded from `url`, if any.
  Reference<css::frame::XModel> OpenDocument(const OUString& url) {
    try {
      const Reference<css::container::XEnumeration> all = session_->desktop()->getComponents()->createEnumeration();
      while (all->hasMoreElements()) {
        const Reference<css::frame::XModel> model(all->nextElement(), UNO_QUERY);
        if (model.is() && model->getURL() == url && IsSpreadsheet(model)) return model;
      }
    } catch (const uno::Exception&) {
    }
    return {};
  }

  std::shared_ptr<OfficeSession> session_;
  std::shared_ptr<ApplicationState> application_;
};

class LoApplication : public Application {
 public:
  explicit LoApplication(std::shared_ptr<OfficeSession> session)
      : session_(std::move(session)), state_(std::make_shared<ApplicationState>()) {}

  Status PutDisplayAlerts(Lcid, VariantBool value) override {
    session_->alerts = value != kVariantFalse;
    return kOk;
  }

  Status PutVisible(Lcid, VariantBool value) override {
    const TimedCall timed("Application.Visible");
    state_->visible = value != kVariantFalse;
    if (!state_->visible || state_->opened.empty()) return kOk;
    for (ApplicationState::Opened& opened : state_->opened) SPC_TRY(Show(*session_, opened));
    return kOk;
  }

  Expected<std::unique_ptr<Workbooks>> GetWorkbooks() override {
    if (!session_->Alive()) return Status(code::kFail, "Application.Workbooks", "the office does not answer");
    return std::unique_ptr<Workbooks>(std::make_unique<LoWorkbooks>(session_, state_));
  }

 private:
  std::shared_ptr<OfficeSession> session_;
  std::shared_ptr<ApplicationState> state_;
};

class LoGlobal : public SpreadsheetGlobal {
 public:
  explicit LoGlobal(std::shared_ptr<OfficeSession> session) : session_(std::move(session)) {}

  Expected<std::unique_ptr<Application>> GetApplication() override {
    return std::unique_ptr<Application>(std::make_unique<LoApplication>(session_));
  }

  Expected<std::unique_ptr<Workbook>> GetActiveWorkbook() override {
    Reference<css::frame::XModel> active;
    SPC_TRY(session_->OnMainThread("Global.ActiveWorkbook", [&] {
      active = session_->ActiveWorkbook();
      return Status(kOk);
    }));
    if (!active.is()) return std::unique_ptr<Workbook>();
    return std::unique_ptr<Workbook>(std::make_unique<LoWorkbook>(session_, active));
  }

 private:
  std::shared_ptr<OfficeSession> session_;
};

class LoAutomation : public OfficeAutomation {
 public:
  explicit LoAutomation(Options options) : office_(std::move(options)) {}

  void Prepare() override { office_.Prepare(); }

  Expected<std::unique_ptr<SpreadsheetGlobal>> CreateGlobal() override {
    const TimedCall timed("creating the global object");
    Expected<std::shared_ptr<OfficeSession>> session = office_.Connect();
    if (!session) return session.status().Named("creating the global object", "the office does not answer");
    return std::unique_ptr<SpreadsheetGlobal>(std::make_unique<LoGlobal>(std::move(*session)));
  }

  Expected<std::unique_ptr<Application>> CreateApplication() override {
    const TimedCall timed("creating the application");
    Expected<std::shared_ptr<OfficeSession>> session = office_.Connect();
    if (!session) return session.status().Named("creating the application", "the office does not answer");
    return std::unique_ptr<Application>(std::make_unique<LoApplication>(std::move(*session)));
  }

 private:
  // Every object of the process shares one connection while the office answers.
  OfficeRun office_;
};

}  // namespace

std::unique_ptr<OfficeAutomation> MakeAutomation(const Options& options) {
  return std::make_unique<LoAutomation>(options);
}

}  // namespace spc::libreoffice
