// A workbook's path as the office's file URL.
#pragma once

#include <optional>
#include <rtl/ustring.hxx>
#include <string>

namespace spc::libreoffice {

// The platform's own conversion of a system path to a file URL; a relative
// path is taken from the working folder. None for an empty path or one the
// platform refuses.
std::optional<rtl::OUString> FileUrl(const std::u16string& path);

}  // namespace spc::libreoffice
