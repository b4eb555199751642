// spc-launcher.exe: the program (launcher/program.h) on Win32's window, the
// common Open dialog and the spreadsheet application through COM.

// clang-format off
// <windows.h> first, through the header that takes back its MessageBox macro.
#include "platform/win32/windows_api.h"
// clang-format on

#include <ole2.h>

#include <chrono>
#include <cwchar>
#include <memory>

#include "launcher/program.h"
#include "platform/win32/com_spreadsheet.h"
#include "platform/win32/native_system.h"
#include "platform/win32/native_window.h"
#include "platform/win32/open_dialog.h"

namespace {

// How long a busy spreadsheet application may turn the launcher's calls
// away: the busy office's ceiling, or SPC_LAUNCHER_BUSY_CEILING seconds.
spc::office::CallBounds BusyBounds() {
  spc::office::CallBounds bounds;
  wchar_t text[32];
  const DWORD n = ::GetEnvironmentVariableW(L"SPC_LAUNCHER_BUSY_CEILING", text, 32);
  if (n == 0 || n >= 32) return bounds;
  wchar_t* end = nullptr;
  const unsigned long seconds = std::wcstoul(text, &end, 10);
  if (end != text && *end == L'\0') bounds.ceiling = std::chrono::seconds(seconds);
  return bounds;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // OLE in a single-threaded apartment: the user-interface thread makes every
  // automation call, and the Open dialog's shell view (drag and drop) needs
  // OLE rather than bare COM.
  const HRESULT ole = ::OleInitialize(nullptr);
  int exitCode = 0;
  {
    spc::win32::Win32NativeWindow window(instance);
    spc::win32::Win32NativeSystem system;
    spc::win32::Win32OpenDialog openDialog([&window] { return window.form3(); });
    // Its calls under one patience with a busy application, whose message
    // filter it registers in this thread's apartment.
    spc::win32::ComSpreadsheet spreadsheet(std::make_shared<spc::win32::BusyPatience>(BusyBounds()));
    exitCode = spc::RunProgram({window, system, openDialog, spreadsheet});
    // References still held (the global object's) are released here, before
    // OLE goes; the spreadsheet application stays open.
  }
  if (SUCCEEDED(ole)) ::OleUninitialize();
  return exitCode;
}
