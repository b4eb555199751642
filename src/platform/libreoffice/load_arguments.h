// What the office is told when it loads a workbook for the launcher.
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/status.h"

namespace spc::libreoffice {

// One entry of a document's media descriptor (load arguments, or what
// XModel::attachResource changes later).
css::beans::PropertyValue Property(const char* name, const css::uno::Any& value);

struct LoadRequest {
  std::u16string filename;  // as the launcher was given it
  std::optional<std::u16string> password;
  bool hidden = false;
  // Alerts off: every question the office would ask is answered "abort".
  bool alerts = true;
  // A descriptor that becomes readable when the launcher is to end (-1:
  // none). The file's encryption is read on a thread of its own, and a read
  // that waits on the file system (a share that does not answer) is given
  // up then.
  int endRequest = -1;
};

// The load arguments: macro execution off (the launcher runs the workbook's
// macros itself), hidden or not, the aborting interaction handler when
// alerts are off, and the password in the form the office accepts for the
// file's encryption. Fails only when the launcher is to end before the file
// could be read.
Expected<std::vector<css::beans::PropertyValue>> LoadArguments(const LoadRequest& request);

}  // namespace spc::libreoffice
