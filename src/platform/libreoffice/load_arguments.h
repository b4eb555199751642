// What the office is told when it loads a workbook for the launcher.
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/libreoffice/xls_encryption.h"

namespace spc::libreoffice {

// One entry of a document's media descriptor (load arguments, or what
// XModel::attachResource changes later).
css::beans::PropertyValue Property(const char* name, const css::uno::Any& value);

struct LoadRequest {
  std::optional<std::u16string> password;
  // How the file is encrypted, read from it beforehand.
  XlsEncryption encryption;
  bool hidden = false;
  // Alerts off: every question the office would ask is answered "abort".
  bool alerts = true;
  // Links to other files left as they were saved: nothing else is read, and
  // nobody is asked, while the workbook loads.
  bool keepLinks = false;
};

// The load arguments: macro execution off (the launcher runs the workbook's
// macros itself), hidden or not, the aborting interaction handler when
// alerts are off, links not updated when asked, and the password in the form the office accepts for the
// file's encryption. Reads nothing.
std::vector<css::beans::PropertyValue> LoadArguments(const LoadRequest& request);

}  // namespace spc::libreoffice
