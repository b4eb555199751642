// The spreadsheet automation served by LibreOffice Calc over UNO.
#pragma once

#include <memory>
#include <string>

#include "platform/libreoffice/options.h"
#include "platform/spreadsheet.h"

namespace spc::libreoffice {

// The spreadsheet automation over the user's office, which can ready that
// office before the launcher's first call.
class OfficeAutomation : public SpreadsheetAutomation {
 public:
  // Connects to the office, or starts it, without waiting for it; later
  // calls move a starting office on. Called while the user chooses the
  // workbook, so that the choice finds the office ready; `named` is the file
  // the Open dialog names then (empty: none), which, once the office
  // answers, is loaded ahead when the options say with what password
  // (workbook_preload.h).
  virtual void Prepare(const std::u16string& named = {}) = 0;
};

// Reaches the office through the options' pipe, starting it when nothing
// answers there.
std::unique_ptr<OfficeAutomation> MakeAutomation(const Options& options);

}  // namespace spc::libreoffice
