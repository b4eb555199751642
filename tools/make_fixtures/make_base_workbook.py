#!/usr/bin/python3
"""Makes the plain workbooks the fixtures start from, through LibreOffice Calc.

    make_base_workbook.py OUT.xls WORKDIR [COMMANDBAR_OUT.xls [EVENTS_OUT.xls [ENDLESS_OUT.xls]]]

Starts a headless office with a throwaway profile under WORKDIR, builds a
one-sheet workbook whose Basic libraries are in VBA compatibility mode (project
and library "VBAProject": the standard module "Module1" with Auto_Open and the
document modules "ThisWorkbook" with Workbook_Open and "Sheet1"), and stores it
as an Excel 97-2003 file. COMMANDBAR_OUT.xls is the same workbook with the
Auto_Open of a real SPC workbook (COMMANDBAR_MODULE1 below), and EVENTS_OUT.xls one whose sheet has an event
handler and a button with a macro (EVENTS_* below), and ENDLESS_OUT.xls one
whose Workbook_Open never ends (ENDLESS_* below). The office exports the library as a VBA project only
when its expert setting Calc/Filter/Import/VBA/UseExport is on, so the profile
turns it on. The office is ended by its pid before the script returns.

Run by make_fixtures, which then adds the CODENAME records the office leaves
out and encrypts the copies.
"""

import os
import pathlib
import signal
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.script import ModuleInfo

SOFFICE = "/usr/lib/libreoffice/program/soffice"
START_TIMEOUT = 40.0

# ModuleType constants of com.sun.star.script.ModuleType.
NORMAL_MODULE = 1
DOCUMENT_MODULE = 4

# Each procedure appends its own name to the log named by SPC_MACRO_LOG and
# marks a cell of the first sheet, so a test sees both that it ran and how
# often. Without the variable the log is skipped, so that opening the file
# by hand never stops on a run-time error.
MODULE1 = """Option Explicit

Sub Auto_Open()
    Dim logPath As String
    Dim f As Integer
    logPath = Environ("SPC_MACRO_LOG")
    If logPath <> "" Then
        f = FreeFile
        Open logPath For Append As #f
        Print #f, "Auto_Open"
        Close #f
    End If
    ThisWorkbook.Worksheets(1).Range("A1").Value = "Auto_Open ran"
End Sub
"""

THIS_WORKBOOK = """Option Explicit

Private Sub Workbook_Open()
    Dim logPath As String
    Dim f As Integer
    logPath = Environ("SPC_MACRO_LOG")
    If logPath <> "" Then
        f = FreeFile
        Open logPath For Append As #f
        Print #f, "Workbook_Open"
        Close #f
    End If
    ThisWorkbook.Worksheets(1).Range("A2").Value = "Workbook_Open ran"
End Sub
"""

# Appends a line to the file SPC_MACRO_LOG names: the macros' trace that the
# tests read. Public, so that the document modules can call it too.
WRITE_LOG = """Public Sub WriteLog(text As String)
    Dim logPath As String
    Dim f As Integer
    logPath = Environ("SPC_MACRO_LOG")
    If logPath <> "" Then
        f = FreeFile
        Open logPath For Append As #f
        Print #f, text
        Close #f
    End If
End Sub
"""

# The Auto_Open of an SPC workbook of the 97-2003 era: it sets the
# application up for the user and builds a temporary command bar whose button
# runs a macro of the workbook. It logs its start, the moment before the
# command bar and its end.
COMMANDBAR_MODULE1 = """Option Explicit

""" + WRITE_LOG + """
Sub Auto_Open()
    Dim bar As Object
    Dim button As Object
    WriteLog "Auto_Open"
    Application.ScreenUpdating = False
    Application.Caption = "Cartes SPC"
    ThisWorkbook.Worksheets("Sheet1").Activate
    ActiveSheet.Range("B2").Select
    ActiveWindow.DisplayGridlines = False
    ActiveWindow.DisplayHeadings = False
    ThisWorkbook.Worksheets(1).Range("A1").Value = "Auto_Open ran"
    WriteLog "Auto_Open command bar"
    Set bar = Application.CommandBars.Add(Name:="SPC", Position:=1, Temporary:=True)
    Set button = bar.Controls.Add(Type:=1, Temporary:=True)
    button.Caption = "Tracer la carte"
    button.OnAction = "SPC_Tracer"
    bar.Visible = True
    Application.ScreenUpdating = True
    WriteLog "Auto_Open done"
End Sub

Sub SPC_Tracer()
    WriteLog "SPC_Tracer"
End Sub
"""

SHEET1 = """Option Explicit
"""

# The workbook of an SPC user who types measurements: Module1 holds the
# logging helper, Auto_Open and the macro of a button (a shape on Sheet1,
# SPC_Saisie); ThisWorkbook logs Workbook_Open and Workbook_BeforeClose, and
# Sheet1 logs each change of its cells with the cells' address. The open
# macros write A1 and A2 as in the other workbooks, so that on a workbook
# whose events are live their writes are logged as changes too.
EVENTS_MODULE1 = """Option Explicit

""" + WRITE_LOG + """
Sub Auto_Open()
    WriteLog "Auto_Open"
    ThisWorkbook.Worksheets(1).Range("A1").Value = "Auto_Open ran"
End Sub

Sub SPC_Saisie()
    WriteLog "SPC_Saisie"
End Sub
"""

EVENTS_THIS_WORKBOOK = """Option Explicit

Private Sub Workbook_Open()
    WriteLog "Workbook_Open"
    ThisWorkbook.Worksheets(1).Range("A2").Value = "Workbook_Open ran"
End Sub

Private Sub Workbook_BeforeClose(Cancel As Boolean)
    WriteLog "Workbook_BeforeClose"
End Sub
"""

# A workbook whose Workbook_Open never ends: it logs its name, then loops,
# letting the office's main loop turn now and then as a long macro does.
# With SPC_ENDLESS=sleeps in the office's environment it sleeps between its
# steps instead (Wait turns the main loop meanwhile), and with
# SPC_ENDLESS=asks it asks its user something (a message box) and ends once
# answered.
ENDLESS_THIS_WORKBOOK = """Option Explicit

Private Sub Workbook_Open()
    WriteLog "Workbook_Open"
    Dim n As Long
    Select Case Environ("SPC_ENDLESS")
    Case "asks"
        MsgBox "Saisie des mesures"
        WriteLog "answered"
        Exit Sub
    Case "sleeps"
        Do
            Wait 200
        Loop
    End Select
    Do
        n = n + 1
        If n Mod 100000 = 0 Then DoEvents
    Loop
End Sub
"""

ENDLESS_MODULE1 = """Option Explicit

""" + WRITE_LOG + """
Sub Auto_Open()
    WriteLog "Auto_Open"
End Sub
"""

EVENTS_SHEET1 = """Option Explicit

Private Sub Worksheet_Change(ByVal Target As Range)
    WriteLog "Worksheet_Change " & Target.Address
End Sub
"""

# Where the button stands on Sheet1, in 1/100 mm from the sheet's top-left
# corner: over cells E2 to G4 at the default sizes.
BUTTON_POSITION = (9000, 600)
BUTTON_SIZE = (5000, 1200)
BUTTON_COLOUR = 0xFF00FF

REGISTRY = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry"
           xmlns:xs="http://www.w3.org/2001/XMLSchema"
           xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Filter/Import/VBA"><prop oor:name="UseExport" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Filter/Import/VBA"><prop oor:name="Load" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Filter/Import/VBA"><prop oor:name="Executable" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Filter/Import/VBA"><prop oor:name="Save" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
"""


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def start_office(workdir):
    profile = workdir / "profile"
    (profile / "user").mkdir(parents=True, exist_ok=True)
    (profile / "user" / "registrymodifications.xcu").write_text(REGISTRY)
    pipe = "spc_make_fixtures_%d" % os.getpid()
    env = dict(os.environ)
    env["HOME"] = str(workdir)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    log = open(workdir / "soffice.log", "wb")
    proc = subprocess.Popen(
        [SOFFICE, "--headless", "--invisible", "--norestore", "--nologo",
         "--nodefault", "--nolockcheck",
         "-env:UserInstallation=" + profile.as_uri(),
         "--accept=pipe,name=%s;urp;" % pipe],
        env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
        start_new_session=True)
    return proc, pipe


def connect(proc, pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + START_TIMEOUT
    while True:
        if proc.poll() is not None:
            raise RuntimeError("soffice exited with status %d" % proc.returncode)
        try:
            return resolver.resolve(
                "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            if time.monotonic() > deadline:
                raise RuntimeError("soffice did not answer on its pipe")
            time.sleep(0.1)


def stop_office(proc, desktop):
    if desktop is not None:
        try:
            desktop.terminate()
        except Exception:  # the bridge goes down with the office
            pass
    try:
        proc.wait(timeout=15)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def add_button(doc, sheet, macro):
    """A rectangle on the sheet that runs `macro` of the workbook when clicked."""
    from com.sun.star.awt import Point, Size
    shape = doc.createInstance("com.sun.star.drawing.RectangleShape")
    sheet.DrawPage.add(shape)
    shape.Position = Point(*BUTTON_POSITION)
    shape.Size = Size(*BUTTON_SIZE)
    shape.Name = "SPC_Bouton"
    # A colour nothing else on the office's window has, so that a test finds
    # the button on a screenshot.
    shape.FillColor = BUTTON_COLOUR
    shape.LineColor = BUTTON_COLOUR
    shape.String = "Saisir"
    descriptor = (prop("EventType", "Script"),
                  prop("Script", "vnd.sun.star.script:VBAProject.Module1.%s"
                       "?language=Basic&location=document" % macro))
    # Typed, or the bridge passes a sequence of Any the shape ignores.
    uno.invoke(shape.Events, "replaceByName", ("OnClick", uno.Any(
        "[]com.sun.star.beans.PropertyValue", descriptor)))


def build(ctx, out_path, workbook):
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    doc = desktop.loadComponentFromURL(
        "private:factory/scalc", "_blank", 0, (prop("Hidden", True),))

    sheets = doc.Sheets
    while sheets.Count > 1:
        sheets.removeByName(sheets.ElementNames[-1])
    sheet = sheets.getByIndex(0)
    sheet.Name = "Sheet1"
    sheet.CodeName = "Sheet1"

    libraries = doc.BasicLibraries
    libraries.VBACompatibilityMode = True
    libraries.ProjectName = "VBAProject"
    if libraries.hasByName("VBAProject"):
        library = libraries.getByName("VBAProject")
    else:
        library = libraries.createLibrary("VBAProject")

    def add_module(name, source, module_type, owner=None):
        info = ModuleInfo()
        info.ModuleType = module_type
        if owner is not None:
            info.ModuleObject = owner
        library.insertModuleInfo(name, info)
        library.insertByName(name, "Option VBASupport 1\n" + source)

    module1, this_workbook, sheet1, button = workbook
    add_module("Module1", module1, NORMAL_MODULE)
    add_module("ThisWorkbook", this_workbook, DOCUMENT_MODULE, doc)
    add_module("Sheet1", sheet1, DOCUMENT_MODULE, sheet)
    if button:
        add_button(doc, sheet, button)

    doc.storeToURL(pathlib.Path(out_path).resolve().as_uri(),
                   (prop("FilterName", "MS Excel 97"), prop("Overwrite", True)))
    doc.close(True)
    return desktop


def main():
    if len(sys.argv) not in (3, 4, 5, 6):
        print("usage: make_base_workbook.py OUT.xls WORKDIR "
              "[COMMANDBAR_OUT.xls [EVENTS_OUT.xls [ENDLESS_OUT.xls]]]", file=sys.stderr)
        return 2
    # Stopped from outside: leave through the finally below, which ends the
    # office, rather than leaving it behind.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    out_path = pathlib.Path(sys.argv[1])
    workdir = pathlib.Path(sys.argv[2]).resolve()
    outputs = [(out_path, (MODULE1, THIS_WORKBOOK, SHEET1, None))]
    if len(sys.argv) >= 4:
        outputs.append((pathlib.Path(sys.argv[3]),
                        (COMMANDBAR_MODULE1, THIS_WORKBOOK, SHEET1, None)))
    if len(sys.argv) >= 5:
        outputs.append((pathlib.Path(sys.argv[4]),
                        (EVENTS_MODULE1, EVENTS_THIS_WORKBOOK, EVENTS_SHEET1, "SPC_Saisie")))
    if len(sys.argv) >= 6:
        outputs.append((pathlib.Path(sys.argv[5]),
                        (ENDLESS_MODULE1, ENDLESS_THIS_WORKBOOK, SHEET1, None)))
    workdir.mkdir(parents=True, exist_ok=True)
    proc, pipe = start_office(workdir)
    desktop = None
    try:
        ctx = connect(proc, pipe)
        for path, workbook in outputs:
            desktop = build(ctx, path, workbook)
    finally:
        stop_office(proc, desktop)
    for path, _ in outputs:
        if not path.is_file():
            print("the office wrote no workbook " + str(path), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
