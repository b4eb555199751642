// The system's errors as the launcher's failures: the code as a Windows
// status and the system's own message for it.
#pragma once

#include <string>

#include "support/status.h"

namespace spc::win32 {

// A Win32 error code (GetLastError) as a failure: HRESULT_FROM_WIN32 of it,
// with the system's message. No error at all is still a failure (E_FAIL).
Status FromWin32Error(unsigned long error);

// A failed HRESULT named after `call`, with the message its object left
// (IErrorInfo) or else the system's message for the code; a success as it is.
Status FromHresult(long hresult, std::string_view call);

// The system's message for an HRESULT, in UTF-8, without its line break;
// empty when the system has none.
std::string SystemMessage(long hresult);

}  // namespace spc::win32
