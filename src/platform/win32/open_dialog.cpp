#include "platform/win32/open_dialog.h"

#include <commdlg.h>

#include <vector>

#include "platform/win32/wide.h"

namespace spc::win32 {

namespace {

// The longest path the dialog can return, in UTF-16 code units.
constexpr std::size_t kMaxPath = 32768;

}  // namespace

std::wstring FilterPairs(const std::u16string& filter) {
  std::wstring pairs = Wide(filter);
  for (wchar_t& c : pairs) {
    if (c == L'|') c = L'\0';
  }
  pairs.push_back(L'\0');
  pairs.push_back(L'\0');
  return pairs;
}

Status Win32OpenDialog::PutProperty(DispId id, const Variant& value) { return properties_.Put(id, value); }

Expected<Variant> Win32OpenDialog::GetProperty(DispId id) { return properties_.Get(id); }

Status Win32OpenDialog::Invoke(DispId id) {
  if (id != dispid::kShowOpen) return Status(code::kMemberNotFound);
  return ShowOpen();
}

Status Win32OpenDialog::ShowOpen() {
  std::vector<wchar_t> file(kMaxPath, L'\0');
  const std::wstring initial = Wide(properties_.fileName());
  if (initial.size() < kMaxPath) std::copy(initial.begin(), initial.end(), file.begin());
  const std::wstring filter = FilterPairs(properties_.filter());
  const std::wstring title = Wide(properties_.title());

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner_ ? owner_() : nullptr;
  ofn.lpstrFilter = properties_.filter().empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 0;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = properties_.title().empty() ? nullptr : title.c_str();
  // Exactly the flags set by the caller, nothing added.
  ofn.Flags = static_cast<DWORD>(properties_.flags());

  if (::GetOpenFileNameW(&ofn)) {
    properties_.setFileName(Utf16(file.data()));
    properties_.setFlags(static_cast<std::int32_t>(ofn.Flags));
    return kOk;
  }
  // A cancel is a normal return and leaves FileName as it was; a dialog that
  // could not open is a failure.
  if (::CommDlgExtendedError() == 0) return kOk;
  return Status(code::kFail);
}

}  // namespace spc::win32
