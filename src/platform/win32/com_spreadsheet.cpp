/*
 * Implements the spreadsheet interfaces over COM objects by calling members directly through their
 * function tables. Create makes the two root objects; each wrapper holds its reference and shares
 * one BusyPatience, so every call and every reference read is retried while the application turns
 * it away. Reads go through ReadPatiently, and the reference a read returns is wrapped before its
 * status is checked, so it is released even when the call failed. StatusOf names each failure
 * after the member called.
 */
#include "platform/win32/com_spreadsheet.h"

#include <oleauto.h>

#include <array>
#include <string_view>
#include <utility>

#include "platform/win32/system_error.h"

namespace spc::win32 {

// Class and interface identifiers that Create passes to CoCreateInstance for the global object and
// the application object.
const CLSID kClsidGlobal = {0x00020812, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidGlobal = {0x000208D9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID kClsidApplication = {0x00024500, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kIidApplication = {0x000208D5, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Calls the member at `slot` of the object's function table. The object
// pointer is the first, implicit argument. Each argument goes as the
// platform's COM calling convention passes its type (stdcall on 32-bit
// Windows): a VARIANT passed by value is pushed whole on the stack, its 16
// bytes, in a 32-bit program, and goes through a pointer to a copy the caller
// made in a 64-bit one. The compiler applies that difference; the calls here
// are the same source for both.
template <class... Args>
HRESULT CallSlot(IUnknown* object, std::size_t slot, Args... args) {
  using Member = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Args...);
  // A COM object's first pointer-sized word points to its function table; `slot` indexes that
  // table.
  void* const* table = *reinterpret_cast<void* const* const*>(object);
  // The entry is cast to a function of exactly the deduced argument types, so each caller must
  // pass the member's parameter types in their declared order.
  return reinterpret_cast<Member>(table[slot])(object, args...);
}

#if defined(__i386__)
static_assert(sizeof(VARIANT) == 16, "a 32-bit VARIANT is 16 bytes, each one pushed whole for Open");
#endif

// A VARIANT that owns what it holds.
class OwnedVariant {
 public:
  // VariantInit leaves it VT_EMPTY, so the destructor's VariantClear has nothing to free if
  // nothing was stored.
  OwnedVariant() { ::VariantInit(&v_); }
  ~OwnedVariant() { ::VariantClear(&v_); }
  // Not copyable, since two copies would both clear the same BSTR.
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
  VARIANT& get() { return v_; }

 private:
  VARIANT v_;
};

// A BSTR that is freed when it goes out of scope.
using OwnedBstr = UniqueResource<OLECHAR, ::SysFreeString>;

// The length is passed explicitly, so null characters inside the text are kept.
OwnedBstr Bstr(const std::u16string& text) {
  return OwnedBstr(::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size())));
}

// Fills a VARIANT that starts out VT_EMPTY. For example, VarType::kI4 with integer 5 becomes vt
// VT_I4, lVal 5. Any type outside the listed cases gives kTypeMismatch and leaves `to` as it was.
Status ToVariant(const Variant& from, VARIANT& to) {
  switch (from.type) {
    case VarType::kEmpty:
      to.vt = VT_EMPTY;
      return kOk;
    case VarType::kI4:
      to.vt = VT_I4;
      to.lVal = from.integer;
      return kOk;
    case VarType::kError:
      to.vt = VT_ERROR;
      to.scode = from.integer;
      return kOk;
    case VarType::kBool:
      to.vt = VT_BOOL;
      // The integer is narrowed unchanged, so the Variant must already hold VARIANT_TRUE or
      // VARIANT_FALSE.
      to.boolVal = static_cast<VARIANT_BOOL>(from.integer);
      return kOk;
    case VarType::kBstr:
      // The VARIANT owns the string from here (VariantClear frees it).
      to.bstrVal = Bstr(from.text).release();
      // vt is set only once the string exists, so a failed allocation leaves the VARIANT as
      // VT_EMPTY for VariantClear.
      if (!to.bstrVal) return Status(static_cast<std::int32_t>(E_OUTOFMEMORY));
      to.vt = VT_BSTR;
      return kOk;
  }
  return Status(code::kTypeMismatch);
}

// A call's result as a status named after `call`; a call turned away to
// the end of the patience says so.
Status StatusOf(HRESULT hr, std::string_view call) {
  // BusyPatience::Call reports a call given up as kTurnedAway's value cast to an HRESULT, so that
  // case is caught here before the generic translation.
  if (hr == static_cast<HRESULT>(code::kTurnedAway)) {
    return Status(code::kTurnedAway, call, "the spreadsheet application stayed busy and turned the call away");
  }
  return FromHresult(hr, call);
}

// A read of an object reference under the patience: each attempt starts from
// an empty result, and an attempt turned away lets go of what it gave.
template <class F>
HRESULT ReadPatiently(BusyPatience& patience, IUnknown*& result, F&& read) {
  return patience.Call([&] {
    // Reset before each attempt, so a retry never sees the pointer from the previous one.
    result = nullptr;
    const HRESULT hr = read(&result);
    // Without this release, the next attempt would overwrite and leak an object handed out with a
    // turned-away result.
    if (TurnedAway(hr) && result) {
      result->Release();
      result = nullptr;
    }
    return hr;
  });
}

using Patience = std::shared_ptr<BusyPatience>;

class ComWorkbook : public Workbook {
 public:
  ComWorkbook(IUnknown* workbook, Patience patience) : workbook_(workbook), patience_(std::move(patience)) {}
  Status RunAutoMacros(std::int32_t which, Lcid lcid) override {
    return StatusOf(patience_->Call([&] {
      // The member takes Which as an int and then the locale, and returns only an HRESULT.
      return CallSlot(workbook_.get(), slot::kWorkbookRunAutoMacros, static_cast<int>(which), static_cast<LCID>(lcid));
    }),
                    "Workbook.RunAutoMacros");
  }

 private:
  ComReference workbook_;
  Patience patience_;
};

// A null pointer, such as no active workbook, becomes an empty reference rather than an error;
// Deref later reports kEmptyReference for it.
std::unique_ptr<Workbook> WrapWorkbook(IUnknown* workbook, const Patience& patience) {
  if (!workbook) return nullptr;
  return std::make_unique<ComWorkbook>(workbook, patience);
}

class ComWorkbooks : public Workbooks {
 public:
  ComWorkbooks(IUnknown* workbooks, Patience patience) : workbooks_(workbooks), patience_(std::move(patience)) {}

  Expected<std::unique_ptr<Workbook>> Open(const std::u16string& filename, const OpenOptions& options,
                                           Lcid lcid) override {
    const OwnedBstr name = Bstr(filename);
    // A null BSTR means the allocation failed only when the name is non-empty; an empty name goes
    // on as a null BSTR.
    if (!name.get() && !filename.empty()) return Status(static_cast<std::int32_t>(E_OUTOFMEMORY));
    // One owned VARIANT per option. If a conversion fails partway, the early return still clears
    // the ones already filled.
    std::array<OwnedVariant, std::tuple_size_v<OpenOptions>> values;
    for (std::size_t i = 0; i < options.size(); ++i) SPC_TRY(ToVariant(options[i], values[i].get()));
    IUnknown* workbook = nullptr;
    const HRESULT hr = ReadPatiently(*patience_, workbook, [&](IUnknown** out) {
      return CallOpen(name.get(), values, static_cast<LCID>(lcid), out,
                      std::make_index_sequence<std::tuple_size_v<OpenOptions>>());
    });
    // The returned workbook is released at once, success or not.
    std::unique_ptr<Workbook> result = WrapWorkbook(workbook, patience_);
    if (FAILED(hr)) return StatusOf(hr, "Workbooks.Open");
    return result;
  }

 private:
  template <std::size_t... I>
  HRESULT CallOpen(BSTR name, std::array<OwnedVariant, sizeof...(I)>& values, LCID lcid, IUnknown** result,
                   std::index_sequence<I...>) {
    // The pack expands to values[0] through values[13], placed between the name and the locale,
    // then the out pointer. CallSlot takes them by value, so each VARIANT is a bitwise copy and
    // any BSTR stays owned by `values`.
    return CallSlot(workbooks_.get(), slot::kWorkbooksOpen, name, values[I].get()..., lcid, result);
  }

  ComReference workbooks_;
  Patience patience_;
};

class ComApplication : public Application {
 public:
  ComApplication(IUnknown* application, Patience patience)
      : application_(application), patience_(std::move(patience)) {}

  Status PutDisplayAlerts(Lcid lcid, VariantBool value) override {
    return StatusOf(patience_->Call([&] {
      return CallSlot(application_.get(), slot::kApplicationDisplayAlerts, static_cast<LCID>(lcid),
                      static_cast<VARIANT_BOOL>(value));
    }),
                    "Application.DisplayAlerts");
  }
  Status PutVisible(Lcid lcid, VariantBool value) override {
    return StatusOf(patience_->Call([&] {
      return CallSlot(application_.get(), slot::kApplicationVisible, static_cast<LCID>(lcid),
                      static_cast<VARIANT_BOOL>(value));
    }),
                    "Application.Visible");
  }
  Expected<std::unique_ptr<Workbooks>> GetWorkbooks() override {
    IUnknown* workbooks = nullptr;
    const HRESULT hr = ReadPatiently(*patience_, workbooks, [&](IUnknown** out) {
      return CallSlot(application_.get(), slot::kApplicationWorkbooks, out);
    });
    // Wrapped before the status check, so a reference that comes back with a failure is still
    // released.
    std::unique_ptr<Workbooks> result = workbooks ? std::make_unique<ComWorkbooks>(workbooks, patience_) : nullptr;
    if (FAILED(hr)) return StatusOf(hr, "Application.Workbooks");
    return result;
  }

 private:
  ComReference application_;
  Patience patience_;
};

class ComGlobal : public SpreadsheetGlobal {
 public:
  ComGlobal(IUnknown* global, Patience patience) : global_(global), patience_(std::move(patience)) {}

  Expected<std::unique_ptr<Application>> GetApplication() override {
    IUnknown* application = nullptr;
    const HRESULT hr = ReadPatiently(*patience_, application, [&](IUnknown** out) {
      return CallSlot(global_.get(), slot::kGlobalApplication, out);
    });
    std::unique_ptr<Application> result = WrapApplication(application, patience_);
    if (FAILED(hr)) return StatusOf(hr, "Global.Application");
    return result;
  }
  Expected<std::unique_ptr<Workbook>> GetActiveWorkbook() override {
    IUnknown* workbook = nullptr;
    const HRESULT hr = ReadPatiently(*patience_, workbook, [&](IUnknown** out) {
      return CallSlot(global_.get(), slot::kGlobalActiveWorkbook, out);
    });
    std::unique_ptr<Workbook> result = WrapWorkbook(workbook, patience_);
    if (FAILED(hr)) return StatusOf(hr, "Global.ActiveWorkbook");
    return result;
  }

 private:
  ComReference global_;
  Patience patience_;
};

// CLSCTX_SERVER lets COM use an in-process, local or remote server. Creation is retried under the
// patience like any other call, and a success that yields no object is reported as
// kEmptyReference.
Expected<IUnknown*> Create(const CLSID& clsid, const IID& iid, BusyPatience& patience) {
  IUnknown* object = nullptr;
  const HRESULT hr = ReadPatiently(patience, object, [&](IUnknown** out) {
    return ::CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, iid, reinterpret_cast<void**>(out));
  });
  if (FAILED(hr)) return StatusOf(hr, "CoCreateInstance");
  if (!object) return Status(code::kEmptyReference);
  return object;
}

}  // namespace

// Null in gives null out; the patience is shared with every object reached from this one.
std::unique_ptr<Application> WrapApplication(IUnknown* application, std::shared_ptr<BusyPatience> patience) {
  if (!application) return nullptr;
  return std::make_unique<ComApplication>(application, std::move(patience));
}

std::unique_ptr<SpreadsheetGlobal> WrapGlobal(IUnknown* global, std::shared_ptr<BusyPatience> patience) {
  if (!global) return nullptr;
  return std::make_unique<ComGlobal>(global, std::move(patience));
}

Expected<std::unique_ptr<SpreadsheetGlobal>> ComSpreadsheet::CreateGlobal() {
  SPC_TRY_ASSIGN(IUnknown* const global, Create(kClsidGlobal, kIidGlobal, *patience_));
  return WrapGlobal(global, patience_);
}

Expected<std::unique_ptr<Application>> ComSpreadsheet::CreateApplication() {
  SPC_TRY_ASSIGN(IUnknown* const application, Create(kClsidApplication, kIidApplication, *patience_));
  return WrapApplication(application, patience_);
}

}  // namespace spc::win32
