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

Expected<std::optional<OpenDialogChoice>> Win32OpenDialog::Show(const OpenDialogSettings& settings) {
  std::vector<wchar_t> file(kMaxPath, L'\0');
  const std::wstring initial = Wide(settings.fileName);
  if (initial.size() < kMaxPath) std::copy(initial.begin(), initial.end(), file.begin());
  const std::wstring filter = FilterPairs(settings.filter);
  const std::wstring title = Wide(settings.title);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner_ ? owner_() : nullptr;
  ofn.lpstrFilter = settings.filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 0;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = settings.title.empty() ? nullptr : title.c_str();
  // Exactly the flags set by the caller, nothing added.
  ofn.Flags = static_cast<DWORD>(settings.flags);

  if (::GetOpenFileNameW(&ofn)) {
    return std::optional<OpenDialogChoice>(OpenDialogChoice{Utf16(file.data()), static_cast<std::int32_t>(ofn.Flags)});
  }
  // A cancel is a normal return; a dialog that could not open is a failure.
  if (::CommDlgExtendedError() == 0) return std::optional<OpenDialogChoice>();
  return Status(code::kFail);
}

}  // namespace spc::win32
