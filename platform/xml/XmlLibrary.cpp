// The libraries' set-up: once per process, and their message hooks once per thread.

#include "Xml_p.h"

#include <libexslt/exslt.h>
#include <libxslt/xsltutils.h>

#include <mutex>

namespace qx::xml::detail {

void initialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The counting functions are the C library's underneath: memory allocated before
        // this (a first empty document) is freed by them all the same.
        xmlMemSetup(countedFree, countedMalloc, countedRealloc, countedStrdup);
        xmlInitParser();
        xmlSetExternalEntityLoader(denyExternalEntity);
        exsltRegisterAll();
        registerEncodings();
    });
    // Error hooks are per thread in libxml2.
    thread_local bool hooked = false;
    if (!hooked) {
        xmlSetGenericErrorFunc(nullptr, genericMessage);
        xmlSetStructuredErrorFunc(nullptr, structuredMessage);
        xsltSetGenericErrorFunc(nullptr, genericMessage);
        hooked = true;
    }
}

}  // namespace qx::xml::detail
