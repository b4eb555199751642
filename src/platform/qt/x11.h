// The launcher's own requests to the X server, beside Qt's: Qt's connection,
// atoms, and the replies and events xcb allocates, held by UniqueResource.
// Compiled only where Qt's X11 platform and xcb are.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>

#include "support/unique_resource.h"

namespace spc::qt::x11 {

// A reply or an event that xcb allocated, freed with it.
template <class T>
using Owned = UniqueResource<T, std::free>;

// Qt's connection to the X server; null where the application does not run
// on X11.
xcb_connection_t* Connection();

// The reply to a request about a window that may have vanished meanwhile: an
// error (BadWindow) only means the window is gone, and there is no reply.
template <class Reply, class Cookie, class ReplyFunction>
Owned<Reply> Ask(xcb_connection_t* connection, Cookie cookie, ReplyFunction reply) {
  xcb_generic_error_t* error = nullptr;
  Owned<Reply> answer(reply(connection, cookie, &error));
  std::free(error);
  return answer;
}

// Waits for a request without reply and drops its error, if any: the window
// it names may have gone since it was found.
void Quietly(xcb_connection_t* connection, xcb_void_cookie_t cookie);

// The atom of that name; XCB_ATOM_NONE when the server gives none.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name);

}  // namespace spc::qt::x11
