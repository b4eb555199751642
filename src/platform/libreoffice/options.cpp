/*
 * Builds the default options: a plain Options carrying the user's default pipe name.
 */
#include "platform/libreoffice/options.h"

#include "platform/office_host/office_pipe.h"

namespace spc::libreoffice {

Options DefaultOptions() {
  Options options;
  options.pipeName = DefaultPipeName();
  return options;
}

}  // namespace spc::libreoffice
