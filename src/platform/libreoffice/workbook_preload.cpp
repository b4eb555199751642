#include "platform/libreoffice/workbook_preload.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "platform/libreoffice/file_url.h"
#include "platform/libreoffice/load_arguments.h"
#include "platform/libreoffice/office_workbooks.h"
#include "platform/posix/guarded_read.h"
#include "platform/posix/named_lock.h"
#include "support/diagnostics.h"
#include "support/utf.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using Kind = office::WorkbookAhead::Step::Kind;
using uno::Reference;

namespace {

// How often the choice looks whether the step under way has ended, between
// the office's signs of life.
constexpr std::chrono::milliseconds kLookInterval{10};

// What the dialog's file is: nothing when it is no regular file that can be
// read, else what the rule needs to know of it, and its encryption for the
// load. On the reading thread.
struct Candidate {
  office::FileRead read;
  XlsEncryption encryption;
};
std::optional<Candidate> ReadCandidate(const std::u16string& path, const std::u16string& password) {
  const WorkbookFile file = ReadWorkbookFile(path);
  if (!file.stamp) return std::nullopt;
  const XlsEncryption::Scheme scheme = file.encryption.scheme;
  const bool encrypted = scheme == XlsEncryption::Scheme::kRc4 || scheme == XlsEncryption::Scheme::kCryptoApi;
  return Candidate{{.workbook = file.encryption.workbook,
                    .encrypted = encrypted,
                    .launchersPassword = encrypted && OpensWith(file.encryption, password),
                    .stamp = *file.stamp},
                   file.encryption};
}

}  // namespace

// The end of a step, which the reading thread or the office's main loop
// writes and the launcher's thread takes in.
struct WorkbookPreload::Pending {
  std::mutex mutex;
  Kind kind = Kind::kNone;
  bool done = false;
  // What the read found (nothing: no file there).
  std::optional<Candidate> read;
  // What the load loaded (nothing: the office refused it, or had it open),
  // and from where.
  Reference<css::frame::XModel> document;
  std::optional<rtl::OUString> url;
  // The close was held off by another launcher opening the workbook.
  bool held = false;
};

WorkbookPreload::WorkbookPreload(std::string office, std::u16string password, office::RunPlan& plan)
    : office_(std::move(office)), password_(std::move(password)), plan_(plan) {
  if (::pipe2(cancel_, O_CLOEXEC) != 0) cancel_[0] = cancel_[1] = -1;
}

WorkbookPreload::~WorkbookPreload() {
  if (cancel_[1] >= 0) (void)!::write(cancel_[1], "x", 1);
  if (reader_.joinable()) reader_.join();
  for (const int end : cancel_) {
    if (end >= 0) ::close(end);
  }
}

void WorkbookPreload::Poll() {
  if (!pending_) return;
  std::unique_lock lock(pending_->mutex);
  if (!pending_->done) return;
  const std::shared_ptr<Pending> ended = std::move(pending_);
  lock.unlock();
  switch (ended->kind) {
    case Kind::kRead:
      if (reader_.joinable()) reader_.join();
      if (ended->read) encryption_ = ended->read->encryption;
      plan_.ahead().Read(ended->read ? std::optional<office::FileRead>(ended->read->read) : std::nullopt);
      break;
    case Kind::kLoad:
      document_ = ended->document;
      plan_.ahead().Loaded(document_.is());
      if (document_.is()) Note("a workbook loaded while the user chooses");
      break;
    case Kind::kDiscard:
      if (!ended->held) document_.clear();
      plan_.ahead().Discarded(ended->held);
      break;
    case Kind::kNone:
    case Kind::kWait:
    case Kind::kAbandon:
      break;
  }
}

void WorkbookPreload::Offer(OfficeSession& session, const std::u16string& named) {
  // Without a way to give a read up, a share that stalls would hold the
  // reading thread, and the launcher's end with it: nothing is read ahead.
  if (cancel_[0] < 0) return;
  Poll();
  const office::WorkbookAhead::Step step = plan_.Ahead(named, std::chrono::steady_clock::now());
  switch (step.kind) {
    case Kind::kRead:
      StartRead(step.path);
      break;
    case Kind::kLoad:
      PostLoad(session, step.path);
      break;
    case Kind::kDiscard:
      Discard(session, step.path, Closing::kPosted, {});
      break;
    case Kind::kNone:
    case Kind::kWait:
    case Kind::kAbandon:
      break;
  }
}

void WorkbookPreload::StartRead(const std::u16string& path) {
  pending_ = std::make_shared<Pending>();
  pending_->kind = Kind::kRead;
  const posix::EndRequest cancel(cancel_[0]);
  reader_ = std::thread([pending = pending_, path, cancel, password = password_] {
    // A share that does not answer holds a child process, and the read's
    // own thread, not this one: giving the read up ends it at once.
    const std::optional<std::optional<Candidate>> read = posix::GuardedRead<std::optional<Candidate>>(
        path, posix::ProbeKind::kContent, cancel, [path, password] { return ReadCandidate(path, password); });
    std::lock_guard lock(pending->mutex);
    if (read) pending->read = *read;
    pending->done = true;
  });
}

void WorkbookPreload::PostLoad(OfficeSession& session, const std::u16string& path) {
  pending_ = std::make_shared<Pending>();
  pending_->kind = Kind::kLoad;
  const std::optional<rtl::OUString> url = FileUrl(path);
  pending_->url = url;
  // Another launcher that opens the workbook now has it loaded its way.
  std::optional<posix::NamedLock> opening =
      url ? posix::NamedLock::TryTake(OpeningLockName(office_, *url)) : std::nullopt;
  if (!url || !opening) {
    pending_->done = true;
    return;
  }
  // Loaded as every workbook is (hidden, macros off, the password in the
  // form its encryption takes), never asking the user anything, and reading
  // no other file: its links stay as saved. The office lists among its
  // recent documents none that it never showed.
  const std::vector<css::beans::PropertyValue> arguments =
      LoadArguments({password_, encryption_, /*hidden=*/true, /*alerts=*/false, /*keepLinks=*/true});
  auto lock = std::make_shared<posix::NamedLock>(std::move(*opening));
  session.Post([pending = pending_, desktop = session.desktop(), url = *url, arguments, lock]() mutable {
    const TimedCall timed("loading the workbook while the user chooses");
    Reference<css::frame::XModel> document;
    // Open already (in the user's hands, or loaded by another launcher): not
    // this run's to load, nor to close.
    if (!OpenDocument(desktop, url).is()) {
      if (Expected<Reference<css::frame::XModel>> loaded = Load(desktop, url, arguments)) document = *loaded;
      // The window's bars, which its first show would build.
      if (document.is()) {
        const TimedCall building("building the bars of the workbook loaded while the user chooses");
        BuildBars(document);
      }
    }
    lock.reset();
    std::lock_guard guard(pending->mutex);
    pending->document = document;
    pending->done = true;
  });
}

void WorkbookPreload::Discard(OfficeSession& session, const std::u16string& path, Closing closing,
                              const posix::EndRequest& end) {
  pending_ = std::make_shared<Pending>();
  pending_->kind = Kind::kDiscard;
  const std::optional<rtl::OUString> url = FileUrl(path);
  std::optional<posix::NamedLock> opening = [&]() -> std::optional<posix::NamedLock> {
    if (!url) return std::nullopt;
    const std::string lock = OpeningLockName(office_, *url);
    return closing == Closing::kNowWaitingForTheLock ? posix::NamedLock::Take(lock, end)
                                                     : posix::NamedLock::TryTake(lock);
  }();
  if (!opening) {
    // Another launcher is opening it: it may be showing it now. Looked at
    // again later (or, once the user has chosen, left to that launcher).
    std::lock_guard guard(pending_->mutex);
    pending_->held = url && closing == Closing::kPosted;
    pending_->done = true;
    return;
  }
  const auto close = [document = document_] {
    // Shown since (another launcher chose it): no longer this run's.
    if (document.is() && LeftHidden(document)) CloseDocument(document);
  };
  if (closing == Closing::kPosted) {
    auto lock = std::make_shared<posix::NamedLock>(std::move(*opening));
    session.Post([pending = pending_, close, lock]() mutable {
      close();
      lock.reset();
      std::lock_guard guard(pending->mutex);
      pending->done = true;
    });
    return;
  }
  (void)session.OnMainThread("closing the workbook loaded while the user chose", [&] {
    close();
    return Status(kOk);
  });
  std::lock_guard guard(pending_->mutex);
  pending_->done = true;
}

Status WorkbookPreload::Choose(OfficeSession& session, const std::u16string& chosen,
                               const std::optional<std::u16string>& password,
                               const std::optional<office::FileStamp>& stamp, const posix::EndRequest& end) {
  // Opened with another password, the workbook loaded ahead is not the one
  // to show: as a file not known, it is closed (once its steps under way
  // have ended), and loaded afresh.
  const bool samePassword = password && *password == password_;
  const std::optional<office::FileStamp> found = samePassword ? stamp : std::nullopt;
  Poll();
  for (;;) {
    const office::WorkbookAhead::Step step = plan_.ahead().Choose(chosen, found);
    switch (step.kind) {
      case Kind::kWait:
        SPC_TRY(Settle(session, end));
        continue;
      case Kind::kAbandon:
        Abandon(session);
        return kOk;
      case Kind::kDiscard:
        Discard(session, step.path, Closing::kNowWaitingForTheLock, end);
        Poll();
        return kOk;
      case Kind::kNone:
      case Kind::kRead:
      case Kind::kLoad:
        return kOk;
    }
  }
}

void WorkbookPreload::Leave(OfficeSession& session) {
  // Whatever is under way ends first (in the end's bounds), so that what it
  // loaded is closed here, before the run looks at what the office holds.
  if (!Settle(session, {})) return;
  const office::WorkbookAhead::Step step = plan_.ahead().Choose({});
  if (step.kind != Kind::kDiscard) return;
  Discard(session, step.path, Closing::kNowIfFree, {});
  Poll();
}

void WorkbookPreload::Abandon(OfficeSession& session) {
  if (!pending_) return;
  switch (pending_->kind) {
    case Kind::kRead:
      if (cancel_[1] >= 0) (void)!::write(cancel_[1], "x", 1);
      if (reader_.joinable()) reader_.join();
      pending_.reset();
      return;
    case Kind::kLoad: {
      // Handed to the office after the load, so run after it whenever it
      // ends: what it loaded is closed, unless somebody has shown it since,
      // or another launcher is opening it now.
      Note("the choice came while another workbook was loaded ahead: that load is not waited for");
      const std::shared_ptr<Pending> load = std::move(pending_);
      pending_ = std::make_shared<Pending>();
      pending_->kind = Kind::kDiscard;
      const std::optional<rtl::OUString> url = load->url;
      session.Post([load, closing = pending_, office = office_, url] {
        Reference<css::frame::XModel> document;
        {
          std::lock_guard guard(load->mutex);
          document = load->document;
          load->document.clear();
        }
        const std::optional<posix::NamedLock> opening =
            url ? posix::NamedLock::TryTake(OpeningLockName(office, *url)) : std::nullopt;
        if (document.is() && opening && LeftHidden(document)) CloseDocument(document);
        std::lock_guard guard(closing->mutex);
        closing->done = true;
      });
      return;
    }
    case Kind::kDiscard:
    case Kind::kNone:
    case Kind::kWait:
    case Kind::kAbandon:
      // A close goes on by itself.
      return;
  }
}

Status WorkbookPreload::Settle(OfficeSession& session, const posix::EndRequest& end) {
  // A read under way is of no more use: the open reads for itself.
  if (pending_ && pending_->kind == Kind::kRead) {
    if (cancel_[1] >= 0) (void)!::write(cancel_[1], "x", 1);
    if (reader_.joinable()) reader_.join();
  }
  Poll();
  // A load or close under way in the office is waited for, as the office's
  // calls are: while it gives signs of life, or until the launcher ends.
  while (pending_) {
    SPC_TRY(session.OnMainThread("waiting for the workbook loaded while the user chose", [] { return Status(kOk); }));
    Poll();
    if (pending_ && !end.Sleep(kLookInterval)) {
      return Status(code::kFail, "waiting for the workbook loaded while the user chose", "the launcher is ending");
    }
  }
  return kOk;
}

}  // namespace spc::libreoffice
