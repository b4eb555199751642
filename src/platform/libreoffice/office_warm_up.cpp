#include "platform/libreoffice/office_warm_up.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "platform/libreoffice/load_arguments.h"
#include "platform/libreoffice/office_workbooks.h"
#include "support/diagnostics.h"

namespace spc::libreoffice {

namespace uno = css::uno;
using uno::Reference;
using uno::UNO_QUERY;

void WarmUp(OfficeSession& session) {
  session.Post([context = session.context(), desktop = session.desktop()] {
    const TimedCall timed("readying the office");
    Reference<css::util::XCloseable> document;
    try {
      const css::beans::PropertyValue hidden = Property("Hidden", uno::Any(true));
      const Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY);
      document.set(loader->loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                uno::Sequence<css::beans::PropertyValue>(&hidden, 1)),
                   UNO_QUERY);
      // What the first workbook window's show needs: its bars, and with them
      // the labels and pictures of the office's commands.
      const Reference<css::frame::XModel> model(document, UNO_QUERY);
      if (model.is()) BuildBars(model);
      // The workbook's VBA objects, which its macros reach.
      const Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY);
      if (factory.is()) (void)factory->createInstance("ooo.vba.VBAGlobals");
      // The library of the Excel import filters.
      (void)context->getServiceManager()->createInstanceWithContext("com.sun.star.comp.oox.xls.ExcelFilter", context);
    } catch (const uno::Exception&) {
      // Readying is a help, not a need: the load does it all otherwise.
    }
    try {
      if (document.is()) document->close(true);
    } catch (const uno::Exception&) {
    }
  });
}

}  // namespace spc::libreoffice
