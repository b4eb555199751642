#include "platform/libreoffice/load_arguments.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <cppuhelper/implbase1.hxx>
#include <optional>

#include "platform/libreoffice/uno_text.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using css::beans::NamedValue;
using css::beans::PropertyValue;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;

namespace {

// Answers every request of the office (password, lock file, filter options,
// repair...) with its abort continuation, so that no dialog can block.
class AbortingInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
 public:
  void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override {
    if (!request.is()) return;
    const Sequence<Reference<css::task::XInteractionContinuation>> continuations = request->getContinuations();
    for (const Reference<css::task::XInteractionContinuation>& continuation : continuations) {
      const Reference<css::task::XInteractionAbort> abort(continuation, UNO_QUERY);
      if (abort.is()) {
        abort->select();
        return;
      }
    }
  }
};

// The password in a form the office accepts. For both RC4 schemes the
// office refuses passwords of 16 characters or more, but takes the key
// derived from it; other schemes get the password itself.
void AddPassword(const XlsEncryption& encryption, const std::u16string& password,
                 std::vector<PropertyValue>& descriptor) {
  const auto bytes = [](const auto& array) {
    return Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(array.data()), static_cast<sal_Int32>(array.size()));
  };
  switch (encryption.scheme) {
    case XlsEncryption::Scheme::kNone:
      break;
    case XlsEncryption::Scheme::kCryptoApi: {
      // The office saves an .xls in the Office 97/2000 scheme, with the key
      // of that scheme from the same data: without it, the workbook its user
      // saves would be encrypted under a key nobody has. With it, the file
      // saved opens with the same password.
      const NamedValue values[] = {
          NamedValue("CryptoAPIEncryptionKey", Any(bytes(CryptoApiKey(encryption.salt, password)))),
          NamedValue("STD97EncryptionKey", Any(bytes(Std97Key(encryption.salt, password)))),
          NamedValue("STD97UniqueID", Any(bytes(encryption.salt)))};
      descriptor.push_back(Property("EncryptionData", Any(Sequence<NamedValue>(values, 3))));
      break;
    }
    case XlsEncryption::Scheme::kRc4: {
      const NamedValue values[] = {NamedValue("STD97EncryptionKey", Any(bytes(Std97Key(encryption.salt, password)))),
                                   NamedValue("STD97UniqueID", Any(bytes(encryption.salt)))};
      descriptor.push_back(Property("EncryptionData", Any(Sequence<NamedValue>(values, 2))));
      break;
    }
    case XlsEncryption::Scheme::kXor:
      descriptor.push_back(Property("Password", Any(ToOUString(password))));
      break;
  }
}

}  // namespace

PropertyValue Property(const char* name, const Any& value) {
  PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

std::vector<PropertyValue> LoadArguments(const LoadRequest& request) {
  std::vector<PropertyValue> arguments;
  // The office must not run the workbook's macros by itself: Workbook_Open
  // runs after the load, Auto_Open only when asked through RunAutoMacros.
  arguments.push_back(Property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)));
  arguments.push_back(Property("Hidden", Any(request.hidden)));
  if (!request.alerts) {
    arguments.push_back(
        Property("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(new AbortingInteractionHandler))));
  }
  if (request.keepLinks) {
    arguments.push_back(Property("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)));
  }
  if (request.password) AddPassword(request.encryption, *request.password, arguments);
  return arguments;
}

}  // namespace spc::libreoffice
