// Status and Expected<T>: how every platform call reports success or failure.
//
// A status carries a 32-bit code in the Windows HRESULT convention (negative
// means failure), so the Windows backend hands its codes through unchanged and
// the other backends pick the nearest code. A failure may also carry its
// message: the call that failed (with the object it was made on) and what the
// platform said about it, so that whoever reports the failure needs nothing
// else. Statuses compare by code alone. Nothing here throws: using the value
// of a failed Expected is a programming error, caught by an assertion.
#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace spc {

class [[nodiscard]] Status {
 public:
  Status() = default;
  explicit Status(std::int32_t code) : code_(code) {}
  // A failure with its message: `call` names what failed ("Workbooks.Open",
  // "Form3.Width set"), `detail` is the platform's own word on it.
  Status(std::int32_t code, std::string_view call, std::string_view detail = {})
      : code_(code), message_(std::make_shared<const Message>(Message{std::string(call), std::string(detail)})) {}

  bool ok() const { return code_ >= 0; }
  explicit operator bool() const { return ok(); }
  std::int32_t code() const { return code_; }
  std::string_view call() const { return message_ ? std::string_view(message_->call) : std::string_view(); }
  std::string_view detail() const { return message_ ? std::string_view(message_->detail) : std::string_view(); }

  // The same failure, named after `call` (and `detail` when it has none of
  // its own) unless the call that failed already named it: the innermost
  // name is the most precise. A success stays as it is.
  Status Named(std::string_view call, std::string_view detail = {}) const {
    if (ok() || !this->call().empty()) return *this;
    return Status(code_, call, this->detail().empty() ? detail : this->detail());
  }

  friend bool operator==(const Status& a, const Status& b) { return a.code_ == b.code_; }

 private:
  struct Message {
    std::string call;
    std::string detail;
  };
  std::int32_t code_ = 0;
  std::shared_ptr<const Message> message_;
};

// Codes used across the platform layers.
namespace code {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);  // E_FAIL
// A member was called through an empty object reference.
inline constexpr std::int32_t kEmptyReference = static_cast<std::int32_t>(0x80004003);    // E_POINTER
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057);   // E_INVALIDARG
inline constexpr std::int32_t kTypeMismatch = static_cast<std::int32_t>(0x80020005);      // DISP_E_TYPEMISMATCH
inline constexpr std::int32_t kOverflow = static_cast<std::int32_t>(0x8002000A);          // DISP_E_OVERFLOW
inline constexpr std::int32_t kInvalidOperation = static_cast<std::int32_t>(0x800A0005);  // invalid call
inline constexpr std::int32_t kDivisionByZero = static_cast<std::int32_t>(0x800A000B);
inline constexpr std::int32_t kBadFileName = static_cast<std::int32_t>(0x800A0034);
inline constexpr std::int32_t kClassNotRegistered = static_cast<std::int32_t>(0x80040154);  // REGDB_E_CLASSNOTREG
// The object has no such member (property, method or dispatch id).
inline constexpr std::int32_t kMemberNotFound = static_cast<std::int32_t>(0x80020003);  // DISP_E_MEMBERNOTFOUND
// The application stayed busy and did not take the call: it is left to what
// it does.
inline constexpr std::int32_t kBusy = static_cast<std::int32_t>(0x8001010A);  // RPC_E_SERVERCALL_RETRYLATER

// The launcher's own conditions. Their codes have the customer bit (bit 29)
// set, which no code of Windows, COM or the spreadsheet application has: a
// platform call that fails for a reason of its own can never be taken for
// one of these.
constexpr std::int32_t LauncherCode(std::uint16_t n) { return static_cast<std::int32_t>(0xA0000000u | n); }
// The application runs no macro of the workbook: its administrator has
// turned them off.
inline constexpr std::int32_t kMacrosDisabled = LauncherCode(0x0201);
// The application turned the call away while busy, each time it was made,
// until the launcher's patience was over: the call never ran.
inline constexpr std::int32_t kTurnedAway = LauncherCode(0x0202);
}  // namespace code

// Success, of a type of its own: it converts to a Status wherever one is
// returned, but an Expected, which holds a value or a failure, cannot be made
// from it.
struct Success {
  operator Status() const { return Status(code::kOk); }  // NOLINT: implicit by design
};
inline constexpr Success kOk{};

// A value or the status of the failure that prevented it.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  // A failure. A success status here is a programming error; it is still
  // kept a failure, since there is no value to give.
  Expected(Status failure)
      : state_(std::in_place_index<1>, failure.ok() ? Status(code::kFail) : std::move(failure)) {  // NOLINT
    assert(!failure.ok() && "an Expected is made from a value or a failure");
  }
  Expected(Success) = delete;

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  Status status() const { return ok() ? Status(kOk) : *std::get_if<1>(&state_); }

  T& operator*() & { return *Value(); }
  const T& operator*() const& { return *Value(); }
  T&& operator*() && { return std::move(*Value()); }
  T* operator->() { return Value(); }
  const T* operator->() const { return Value(); }

 private:
  T* Value() {
    assert(ok() && "the value of a failed Expected");
    return std::get_if<0>(&state_);
  }
  const T* Value() const {
    assert(ok() && "the value of a failed Expected");
    return std::get_if<0>(&state_);
  }

  std::variant<T, Status> state_;
};

}  // namespace spc

// Ends the enclosing statement with the status of a failed call.
#define SPC_TRY(expr)                                                         \
  do {                                                                        \
    if (::spc::Status spc_status_ = (expr); !spc_status_) return spc_status_; \
  } while (0)

#define SPC_CONCAT_INNER(a, b) a##b
#define SPC_CONCAT(a, b) SPC_CONCAT_INNER(a, b)

// `SPC_TRY_ASSIGN(T name, expr);` binds the value of an Expected, or ends the
// enclosing statement with its failure.
#define SPC_TRY_ASSIGN(decl, expr) SPC_TRY_ASSIGN_IMPL(SPC_CONCAT(spc_expected_, __LINE__), decl, expr)
#define SPC_TRY_ASSIGN_IMPL(tmp, decl, expr) \
  auto tmp = (expr);                         \
  if (!tmp) return tmp.status();             \
  decl = std::move(*tmp)
