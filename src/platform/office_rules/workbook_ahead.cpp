#include "platform/office_rules/workbook_ahead.h"

namespace spc::office {

namespace {

using Kind = WorkbookAhead::Step::Kind;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

bool WorkbookAhead::Candidate(const std::u16string& path) {
  static constexpr std::u16string_view kExtension = u".xls";
  if (path.size() <= kExtension.size() + 1 || path.front() != u'/') return false;
  const std::u16string_view tail = std::u16string_view(path).substr(path.size() - kExtension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (Lower(tail[i]) != kExtension[i]) return false;
  }
  return path[path.size() - kExtension.size() - 1] != u'/';
}

bool WorkbookAhead::WorthLoading(const std::optional<FileRead>& read) {
  return read && read->workbook && read->encrypted && read->launchersPassword && read->stamp.size <= kLargest;
}

WorkbookAhead::Step WorkbookAhead::Tick(const std::u16string& named, Clock::time_point now) {
  if (named != named_) {
    named_ = named;
    namedSince_ = now;
  }
  if (chosen_ || busy()) return {};
  const bool settled = now - namedSince_ >= settle_;
  if (named_ != refused_) refused_.clear();
  // A file read while the dialog still names it is loaded at once.
  if (!read_.empty()) {
    std::u16string path = std::move(read_);
    read_.clear();
    if (path == named_) {
      busy_ = Kind::kLoad;
      busyPath_ = path;
      busyStamp_ = readStamp_;
      return {Kind::kLoad, std::move(path)};
    }
  }
  if (!settled) return {};
  // The dialog has named something else for a while: what was loaded for
  // the last name goes.
  if (!loaded_.empty() && loaded_ != named_) {
    busy_ = Kind::kDiscard;
    busyPath_ = loaded_;
    return {Kind::kDiscard, loaded_};
  }
  if (loaded_.empty() && named_ != refused_ && Candidate(named_)) {
    busy_ = Kind::kRead;
    busyPath_ = named_;
    return {Kind::kRead, named_};
  }
  return {};
}

void WorkbookAhead::Read(const std::optional<FileRead>& read) {
  if (busy_ != Kind::kRead) return;
  busy_ = Kind::kNone;
  if (WorthLoading(read)) {
    read_ = busyPath_;
    readStamp_ = read->stamp;
  } else {
    refused_ = busyPath_;
  }
}

void WorkbookAhead::Loaded(bool loaded) {
  if (busy_ != Kind::kLoad) return;
  busy_ = Kind::kNone;
  if (loaded) {
    loaded_ = busyPath_;
    loadedStamp_ = busyStamp_;
  } else {
    refused_ = busyPath_;
  }
}

void WorkbookAhead::Discarded(bool held) {
  if (busy_ != Kind::kDiscard) return;
  busy_ = Kind::kNone;
  if (!held) loaded_.clear();
}

WorkbookAhead::Step WorkbookAhead::Choose(const std::u16string& chosen, const std::optional<FileStamp>& stamp) {
  // The first choice decides: the workbook kept then is the open's.
  if (chosen_) return {};
  read_.clear();
  if (busy()) {
    // A load of the chosen workbook is the open's own work, and a close of
    // it must be over before the open looks for it.
    const bool chosenOnes = busy_ != Kind::kRead && !chosen.empty() && busyPath_ == chosen;
    if (chosenOnes) return {Kind::kWait, busyPath_};
    chosen_ = true;
    const std::u16string path = std::move(busyPath_);
    busy_ = Kind::kNone;
    busyPath_.clear();
    loaded_.clear();
    return {Kind::kAbandon, path};
  }
  chosen_ = true;
  if (loaded_.empty()) return {};
  // The one chosen, as it was read: kept.
  if (loaded_ == chosen && stamp == loadedStamp_) return {};
  busy_ = Kind::kDiscard;
  busyPath_ = loaded_;
  return {Kind::kDiscard, loaded_};
}

}  // namespace spc::office
