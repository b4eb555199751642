#include "platform/libreoffice/file_url.h"

#include <osl/process.h>

#include <osl/file.hxx>

#include "platform/libreoffice/uno_text.h"

namespace spc::libreoffice {

std::optional<rtl::OUString> FileUrl(const std::u16string& path) {
  if (path.empty()) return std::nullopt;
  rtl::OUString given;
  if (osl::FileBase::getFileURLFromSystemPath(ToOUString(path), given) != osl::FileBase::E_None) {
    return std::nullopt;
  }
  // An absolute path is taken as it is, links and all, as the user chose it
  // (the platform's join below resolves links).
  if (path.front() == u'/') return given;
  rtl::OUString working_folder;
  if (osl_getProcessWorkingDir(&working_folder.pData) != osl_Process_E_None) return std::nullopt;
  rtl::OUString url;
  if (osl::FileBase::getAbsoluteFileURL(working_folder, given, url) != osl::FileBase::E_None) return std::nullopt;
  return url;
}

}  // namespace spc::libreoffice
