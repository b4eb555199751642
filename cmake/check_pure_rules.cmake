# Fails when a source of the office side's rules (RULES_DIR) reaches past
# the C++ standard library: UNO, X11 or xcb, COM or the Win32 API, POSIX
# calls, or /proc. The rules are fed what happened and the time; their
# adapters do the looking.
#   cmake -DRULES_DIR=... -P check_pure_rules.cmake
file(GLOB sources ${RULES_DIR}/*.h ${RULES_DIR}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "no sources in ${RULES_DIR}")
endif()
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(com/|cppu|rtl/|osl/|sal/|uno/|X11/|xcb/|windows|ole|objbase|unknwn|sys/|unistd|fcntl|poll|signal|dirent|pthread)"
       OR line MATCHES "\"/proc")
      list(APPEND found "${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "the office side's rules reach past the standard library:\n${text}")
endif()
message(STATUS "${RULES_DIR}: standard C++ only")
