// The function-table calls into the spreadsheet's objects, against stand-in
// objects whose tables record the slot called and the arguments as they
// arrive: locale, VARIANT_BOOL, BSTR and the fourteen VARIANTs of Open, and
// the reference counts the launcher leaves behind.
#include "platform/win32/com_spreadsheet.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/windows_api.h"
#include "support/utf.h"
#include "workbook_password.h"

namespace spc::win32 {
namespace {

constexpr std::size_t kSlots = 300;
std::vector<std::string> calls;

struct Fake {
  void* const* table;
  std::string name;
  // The test's own reference. AddRef and Release only count and never free, so a test can check
  // that refs is back to 1 after the wrappers are gone.
  LONG refs = 1;
  HRESULT status = S_OK;               // what its own members answer
  std::map<std::size_t, Fake*> gives;  // the object a read at a slot returns
  int turnAway = 0;                    // calls it turns away as a busy application does; -1: all
};

// Whether the stand-in turns this call away, and says so.
bool TurnsAway(Fake* self, const std::string& call) {
  // With 0 the call goes through. A positive count turns away that many calls, then lets them
  // through. A negative count is never decremented, so -1 turns away every call.
  if (self->turnAway == 0) return false;
  if (self->turnAway > 0) --self->turnAway;
  calls.push_back(call + " turned away");
  return true;
}

// Eight upper-case hex digits, so an HRESULT reads as the test spells it, as in "80020004" for an
// omitted argument.
std::string Hex(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(value));
  return text;
}

// The length comes from SysStringLen, not from a terminating NUL. Text that cannot be turned into
// UTF-8 shows as "?".
std::string Text(BSTR s) {
  if (!s) return "(null)";
  const std::u16string text(reinterpret_cast<const char16_t*>(s), ::SysStringLen(s));
  return ToUtf8(text).ok() ? *ToUtf8(text) : "?";
}

// Only the two kinds the launcher passes to Open are spelled out, as VT_ERROR (10) with its code
// and VT_BSTR (8) with its text. Any other kind shows as its number followed by "?", so it stands
// out in a comparison.
std::string Describe(const VARIANT& v) {
  switch (v.vt) {
    case VT_ERROR:
      return "10:" + Hex(v.scode);
    case VT_BSTR:
      return "8:" + Text(v.bstrVal);
    default:
      return std::to_string(v.vt) + ":?";
  }
}

// IUnknown.
HRESULT STDMETHODCALLTYPE QueryInterface(Fake* self, const IID&, void** out) {
  ++self->refs;
  *out = self;
  return S_OK;
}
ULONG STDMETHODCALLTYPE AddRef(Fake* self) { return static_cast<ULONG>(++self->refs); }
ULONG STDMETHODCALLTYPE Release(Fake* self) { return static_cast<ULONG>(--self->refs); }

// One function per slot, so the recorded line names the slot that was wrongly called.
template <std::size_t N>
HRESULT STDMETHODCALLTYPE Unexpected(Fake* self) {
  calls.push_back(self->name + "." + std::to_string(N) + " unexpected");
  return E_NOTIMPL;
}

template <std::size_t N>
HRESULT STDMETHODCALLTYPE Read(Fake* self, IUnknown** result) {
  // A refusal leaves no object behind, so a caller that retries has nothing to release.
  if (TurnsAway(self, self->name + "." + std::to_string(N))) {
    *result = nullptr;
    return RPC_E_SERVERCALL_RETRYLATER;
  }
  calls.push_back(self->name + "." + std::to_string(N));
  // On failure `*result` is not written, and no reference is taken.
  if (FAILED(self->status)) return self->status;
  // The object wired to this slot gets one reference for the caller, as a COM getter hands one
  // over. With no entry in `gives`, the caller gets null and S_OK.
  Fake* given = self->gives.count(N) ? self->gives[N] : nullptr;
  if (given) ++given->refs;
  *result = reinterpret_cast<IUnknown*>(given);
  return S_OK;
}

template <std::size_t N>
HRESULT STDMETHODCALLTYPE PutBool(Fake* self, LCID lcid, VARIANT_BOOL value) {
  if (TurnsAway(self, self->name + "." + std::to_string(N))) return RPC_E_CALL_REJECTED;
  // VARIANT_TRUE arrives as -1 and VARIANT_FALSE as 0, which is how the expected lines read them.
  calls.push_back(self->name + "." + std::to_string(N) + " lcid=" + std::to_string(lcid) +
                  " value=" + std::to_string(value));
  return self->status;
}

HRESULT STDMETHODCALLTYPE Open(Fake* self, BSTR filename, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4, VARIANT a5,
                               VARIANT a6, VARIANT a7, VARIANT a8, VARIANT a9, VARIANT a10, VARIANT a11, VARIANT a12,
                               VARIANT a13, VARIANT a14, LCID lcid, IUnknown** result) {
  // The BSTR length in parentheses catches a name passed with the wrong length. For example,
  // "a.xls" records "(5)", and the accented path records "(24)".
  std::string call = self->name + ".19 " + Text(filename) + " (" + std::to_string(::SysStringLen(filename)) + ")";
  for (const VARIANT* v : {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10, &a11, &a12, &a13, &a14}) {
    call += " " + Describe(*v);
  }
  calls.push_back(call + " lcid=" + std::to_string(lcid));
  Fake* given = self->gives.count(19) ? self->gives[19] : nullptr;
  // The workbook is handed out before the refusal or failure is decided, so the code under test
  // must release what comes back with a failing HRESULT as well.
  if (given) ++given->refs;
  *result = reinterpret_cast<IUnknown*>(given);
  // A careless server hands its workbook out with its refusal too.
  if (TurnsAway(self, self->name + ".19")) return RPC_E_CALL_REJECTED;
  return self->status;
}

// Slot 101 answers as a busy server with RETRYLATER, where Open and the setters use CALL_REJECTED,
// so both kinds of refusal are exercised.
HRESULT STDMETHODCALLTYPE RunAutoMacros(Fake* self, int which, LCID lcid) {
  if (TurnsAway(self, self->name + ".101")) return RPC_E_SERVERCALL_RETRYLATER;
  calls.push_back(self->name + ".101 which=" + std::to_string(which) + " lcid=" + std::to_string(lcid));
  return self->status;
}

// Expands 0..kSlots-1 into one Unexpected<I> per entry, so an unlisted slot is never a null
// pointer.
template <std::size_t... I>
std::array<void*, kSlots> UnexpectedEverywhere(std::index_sequence<I...>) {
  return {reinterpret_cast<void*>(&Unexpected<I>)...};
}

template <class F>
void* Entry(F* f) {
  return reinterpret_cast<void*>(f);
}

// One function table for every stand-in: the members the launcher may call
// at their slots, every other slot records an unexpected call.
const std::array<void*, kSlots>& Table() {
  static const std::array<void*, kSlots> table = [] {
    std::array<void*, kSlots> t = UnexpectedEverywhere(std::make_index_sequence<kSlots>());
    t[0] = Entry(&QueryInterface);
    t[1] = Entry(&AddRef);
    t[2] = Entry(&Release);
    t[7] = Entry(&Read<7>);
    t[18] = Entry(&Read<18>);
    t[19] = Entry(&Open);
    t[52] = Entry(&Read<52>);
    t[101] = Entry(&RunAutoMacros);
    t[120] = Entry(&PutBool<120>);
    t[283] = Entry(&PutBool<283>);
    return t;
  }();
  return table;
}

class ComSpreadsheetTest : public ::testing::Test {
 protected:
  // The object graph the launcher walks: global slot 7 gives the application and slot 18 the
  // active workbook; application slot 52 gives the workbooks collection; and its Open, slot 19,
  // gives the workbook.
  void SetUp() override {
    calls.clear();
    global.gives = {{7, &application}, {18, &workbook}};
    application.gives = {{52, &workbooks}};
    workbooks.gives = {{19, &workbook}};
  }
  // Hands one reference over to the code under test.
  static IUnknown* HandOver(Fake& f) {
    // This reference is the one the wrapper releases when it goes, so refs returns to 1
    // afterwards.
    ++f.refs;
    return reinterpret_cast<IUnknown*>(&f);
  }

  // turnAway is left at its default of 0, so every call goes through unless a test sets it.
  Fake global{Table().data(), "global", 1, S_OK, {}};
  Fake application{Table().data(), "application", 1, S_OK, {}};
  Fake workbooks{Table().data(), "workbooks", 1, S_OK, {}};
  Fake workbook{Table().data(), "workbook", 1, S_OK, {}};
};

TEST_F(ComSpreadsheetTest, EachMemberIsCalledAtItsSlotWithTheLocaleAndItsValue) {
  {
    std::unique_ptr<SpreadsheetGlobal> g = WrapGlobal(HandOver(global));
    Expected<std::unique_ptr<Application>> app = g->GetApplication();
    ASSERT_TRUE(app.ok());
    EXPECT_TRUE((*app)->PutDisplayAlerts(kLocaleEnglishUS, kVariantFalse).ok());
    EXPECT_TRUE((*app)->PutVisible(kLocaleEnglishUS, kVariantTrue).ok());
    Expected<std::unique_ptr<Workbook>> active = g->GetActiveWorkbook();
    ASSERT_TRUE(active.ok() && *active);
    EXPECT_TRUE((*active)->RunAutoMacros(kAutoOpen, kLocaleEnglishUS).ok());
  }
  // The order shows that each wrapper method is a single call at its slot. The locale 1033 and
  // kAutoOpen as which=1 arrive unchanged.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "global.7",
                       "application.120 lcid=1033 value=0",
                       "application.283 lcid=1033 value=-1",
                       "global.18",
                       "workbook.101 which=1 lcid=1033",
                   }));
  // Every reference obtained has been released again.
  for (const Fake* f : {&global, &application, &workbooks, &workbook}) EXPECT_EQ(f->refs, 1) << f->name;
}

TEST_F(ComSpreadsheetTest, OpenTakesABstrNameAndFourteenVariantsAndReleasesTheWorkbook) {
  std::unique_ptr<Application> app = WrapApplication(HandOver(application));
  Expected<std::unique_ptr<Workbooks>> collection = app->GetWorkbooks();
  ASSERT_TRUE(collection.ok() && *collection);
  OpenOptions options;
  options.fill(Variant::Omitted());
  options[kOpenPassword] = Variant::String(test_workbook::kPassword16);
  const std::u16string path = u"C:\\Cartes S.P.C.\\été.xls";
  {
    Expected<std::unique_ptr<Workbook>> opened = (*collection)->Open(path, options, kLocaleEnglishUS);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(workbook.refs, 2);  // held until the launcher drops it
  }
  // VT_ERROR with the well-known DISP_E_PARAMNOTFOUND code. The password is the fourth of the
  // fourteen arguments, and the other thirteen are omitted.
  const std::string omitted = " 10:80020004";
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "application.52",
                       "workbooks.19 C:\\Cartes S.P.C.\\été.xls (24)" + omitted + omitted + omitted +
                           " 8:" + std::string(test_workbook::kPassword) + omitted + omitted + omitted + omitted +
                           omitted + omitted + omitted + omitted + omitted + omitted + " lcid=1033",
                   }));
  // Replacing the value with a status drops the Workbooks wrapper before the application, so every
  // reference can be checked back at 1.
  collection = Status(code::kFail);
  app.reset();
  for (const Fake* f : {&application, &workbooks, &workbook}) EXPECT_EQ(f->refs, 1) << f->name;
}

TEST_F(ComSpreadsheetTest, AFailureStatusComesBackUnchangedAndNothingIsLeftHeld) {
  const HRESULT failure = DISP_E_EXCEPTION;
  for (Fake* f : {&global, &application, &workbooks, &workbook}) f->status = failure;
  std::unique_ptr<SpreadsheetGlobal> g = WrapGlobal(HandOver(global));
  std::unique_ptr<Application> app = WrapApplication(HandOver(application));
  std::unique_ptr<Workbooks> collection;
  {
    // A stand-in that returns a workbook together with the failure.
    workbooks.status = S_OK;
    // Getting a Workbooks wrapper needs the application and the collection to answer S_OK for this
    // one read. Both are set back to failing right after, before any call that is tested.
    std::unique_ptr<Application> a = WrapApplication(HandOver(application));
    application.status = S_OK;
    collection = std::move(*a->GetWorkbooks());
    application.status = failure;
    workbooks.status = failure;
  }
  OpenOptions options;
  options.fill(Variant::Omitted());
  EXPECT_EQ(g->GetApplication().status(), Status(failure));
  EXPECT_EQ(g->GetActiveWorkbook().status(), Status(failure));
  EXPECT_EQ(app->PutDisplayAlerts(kLocaleEnglishUS, kVariantFalse), Status(failure));
  EXPECT_EQ(app->PutVisible(kLocaleEnglishUS, kVariantTrue), Status(failure));
  EXPECT_EQ(app->GetWorkbooks().status(), Status(failure));
  EXPECT_EQ(collection->Open(u"x.xls", options, kLocaleEnglishUS).status(), Status(failure));
  // Open handed this workbook over with its failure. A count back at 1 shows the wrapper released
  // it rather than dropping it.
  EXPECT_EQ(workbook.refs, 1);  // the workbook Open returned with its failure is released
}

TEST_F(ComSpreadsheetTest, NoActiveWorkbookIsAnEmptyReferenceNotAFailure) {
  // Slot 18 then gives null with S_OK, which must come back as an empty workbook and not as a
  // failure.
  global.gives.erase(18);
  std::unique_ptr<SpreadsheetGlobal> g = WrapGlobal(HandOver(global));
  Expected<std::unique_ptr<Workbook>> active = g->GetActiveWorkbook();
  ASSERT_TRUE(active.ok());
  EXPECT_EQ(*active, nullptr);
}

// A clock that moves only when the code under test waits.
struct MadeUpTime {
  // Unlike the busy test's clock, this one does not record the waits; only the total time is
  // compared.
  Clock::time_point now{};
  BusyPatience::Time time() {
    return {[this] { return now; }, [this](Clock::duration d) { now += d; }};
  }
};

TEST_F(ComSpreadsheetTest, ACallTurnedAwayIsMadeAgainAndWhatItGaveIsLetGo) {
  MadeUpTime clock;
  auto patience = std::make_shared<BusyPatience>(office::CallBounds{}, clock.time());
  // Two refusals of Visible, two of Open and one of RunAutoMacros make five waits, which at 100 ms
  // each gives the 500 ms checked below.
  application.turnAway = 2;
  workbooks.turnAway = 2;
  workbook.turnAway = 1;
  {
    std::unique_ptr<SpreadsheetGlobal> g = WrapGlobal(HandOver(global), patience);
    std::unique_ptr<Application> app = WrapApplication(HandOver(application), patience);
    EXPECT_TRUE(app->PutVisible(kLocaleEnglishUS, kVariantTrue).ok());
    Expected<std::unique_ptr<Workbooks>> collection = app->GetWorkbooks();
    ASSERT_TRUE(collection.ok() && *collection);
    OpenOptions options;
    options.fill(Variant::Omitted());
    EXPECT_TRUE((*collection)->Open(u"a.xls", options, kLocaleEnglishUS).ok());
    Expected<std::unique_ptr<Workbook>> active = g->GetActiveWorkbook();
    ASSERT_TRUE(active.ok() && *active);
    EXPECT_TRUE((*active)->RunAutoMacros(kAutoOpen, kLocaleEnglishUS).ok());
  }
  std::string opened = "workbooks.19 a.xls (5)";
  for (int i = 0; i < 14; ++i) opened += " 10:80020004";
  opened += " lcid=1033";
  // Open records itself before its refusal, so each of the three attempts appears as a full line,
  // with the two refusals between them.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "application.283 turned away",
                       "application.283 turned away",
                       "application.283 lcid=1033 value=-1",
                       "application.52",
                       opened,
                       "workbooks.19 turned away",
                       opened,
                       "workbooks.19 turned away",
                       opened,
                       "global.18",
                       "workbook.101 turned away",
                       "workbook.101 which=1 lcid=1033",
                   }));
  // Five waits of 100 ms: a call turned away only a moment is asked again soon.
  EXPECT_EQ(clock.now - Clock::time_point{}, std::chrono::milliseconds(500));
  // Each workbook handed out with a refusal was let go.
  for (const Fake* f : {&global, &application, &workbooks, &workbook}) EXPECT_EQ(f->refs, 1) << f->name;
}

TEST_F(ComSpreadsheetTest, ACallTurnedAwayToTheEndOfThePatienceFailsAsTurnedAwayAndTheNextAtOnce) {
  MadeUpTime clock;
  auto patience = std::make_shared<BusyPatience>(office::CallBounds{}, clock.time());
  // With -1 every call is refused, so the patience runs to the ceiling on the made-up clock.
  application.turnAway = -1;
  std::unique_ptr<Application> app = WrapApplication(HandOver(application), patience);
  const Status visible = app->PutVisible(kLocaleEnglishUS, kVariantTrue);
  EXPECT_EQ(visible, Status(code::kTurnedAway));
  EXPECT_EQ(visible.call(), "Application.Visible");
  EXPECT_EQ(clock.now, Clock::time_point{} + office::CallBounds{}.ceiling);
  calls.clear();
  // Once the patience is over, the next refusal is given up at once. The read is made only once
  // and the clock does not move.
  const Status workbooksRead = app->GetWorkbooks().status();
  EXPECT_EQ(workbooksRead, Status(code::kTurnedAway));
  EXPECT_EQ(workbooksRead.call(), "Application.Workbooks");
  EXPECT_EQ(calls, (std::vector<std::string>{"application.52 turned away"}));
  EXPECT_EQ(clock.now, Clock::time_point{} + office::CallBounds{}.ceiling);
}

// A class counts as registered when its key exists under HKEY_CLASSES_ROOT\CLSID; the key is only
// opened for reading and then closed.
bool Registered(const wchar_t* clsid) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(L"CLSID\\") + clsid;
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

TEST(ComSpreadsheet, ClassesThatAreNotRegisteredCannotBeCreated) {
  // The prefix may hold the test server of the end-to-end runs.
  if (Registered(L"{00024500-0000-0000-C000-000000000046}") || Registered(L"{00020812-0000-0000-C000-000000000046}")) {
    GTEST_SKIP() << "a spreadsheet application is registered in this Wine prefix";
  }
  // Creating either object in a single-threaded apartment must report kClassNotRegistered, not a
  // generic failure.
  ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  ComSpreadsheet spreadsheet;
  EXPECT_EQ(spreadsheet.CreateApplication().status(), Status(code::kClassNotRegistered));
  EXPECT_EQ(spreadsheet.CreateGlobal().status(), Status(code::kClassNotRegistered));
  ::CoUninitialize();
}

}  // namespace
}  // namespace spc::win32
