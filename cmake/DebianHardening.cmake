# Debian's hardening flags, as dpkg-buildflags gives them to Debian's own
# packages, for a build on Debian (or any machine with dpkg-buildflags).
#
# spc_debian_hardening(): adds to every target of the calling directory and
# those below it the flags that Debian's hardening feature brings, with all
# of its options on (bindnow included): what dpkg-buildflags gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all and not with hardening=-all. Those
# are the fortified C library calls (-D_FORTIFY_SOURCE), the stack
# protector, the format checks, and on newer releases stack clash and
# control-flow protection; relro and immediate binding for the link. Position
# independent executables are Debian's compiler's default, which the
# difference leaves alone. The rest of Debian's flags (optimisation, debug
# information, file prefix maps) stay the build type's and the packager's.
#
# The fortified calls need optimisation: a build whose flags do not optimise
# gets the other flags only, and says so. The sanitizer build gets none: its
# own instrumentation checks those calls, and its package is not made.
function(spc_debian_hardening)
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
  endif()
  find_program(SPC_DPKG_BUILDFLAGS dpkg-buildflags)
  mark_as_advanced(SPC_DPKG_BUILDFLAGS)
  if(NOT SPC_DPKG_BUILDFLAGS)
    return()
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    foreach(mode on off)
      if(mode STREQUAL "on")
        set(option hardening=+all)
      else()
        set(option hardening=-all)
      endif()
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${option} ${SPC_DPKG_BUILDFLAGS}
                              --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
      endif()
      separate_arguments(${kind}_${mode} UNIX_COMMAND "${flags}")
    endforeach()
    set(${kind} ${${kind}_on})
    if(${kind}_off)
      list(REMOVE_ITEM ${kind} ${${kind}_off})
    endif()
  endforeach()

  # The last -O of the flags the build compiles with decides.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  list(POP_BACK levels level)
  string(STRIP "${level}" level)
  if(level STREQUAL "" OR level STREQUAL "-O0")
    list(FILTER CPPFLAGS EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
    message(STATUS "Debian hardening: without _FORTIFY_SOURCE, which needs an optimising build")
  endif()
  set(all ${CPPFLAGS} ${CXXFLAGS} ${LDFLAGS})
  list(JOIN all " " all)
  message(STATUS "Debian hardening: ${all}")
  add_compile_options(${CPPFLAGS} ${CXXFLAGS})
  add_link_options(${LDFLAGS})
endfunction()
