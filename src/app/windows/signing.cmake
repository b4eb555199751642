# Authenticode signing of the Windows program and its packages, with
# osslsigncode (sign.sh), when the deployer names a code-signing certificate:
#
#   SPC_SIGN_PKCS12          the PKCS#12 file (.pfx, .p12) with the certificate,
#                            its chain and its private key; none: unsigned
#   SPC_SIGN_PASSWORD_FILE   a file holding its password; none: the password
#                            is the build's environment variable
#                            SPC_SIGN_PASSWORD (read when the build signs,
#                            never stored), or there is none
#   SPC_SIGN_URL             the web address named in the signatures
#   SPC_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping server; none by default
#
#   spc_sign_program(<target>)            signs the target's file after each link
#   spc_sign_command(<variable> <in> <out>)  the command that signs <in> into <out>
#
# A program is signed in place right after it is linked, so each link
# output is signed exactly once and whatever depends on the program (the
# .msi) gets the signed file. The settings, and the certificate file itself,
# are dependencies of that link: another certificate signs anew.
set(SPC_SIGN_PKCS12 "" CACHE FILEPATH
    "PKCS#12 file with the code-signing certificate, its chain and its key (none: the build is unsigned)")
set(SPC_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "File holding the PKCS#12 file's password (none: the build's environment variable SPC_SIGN_PASSWORD)")
set(SPC_SIGN_URL "" CACHE STRING "Web address named in the signatures (none when empty)")
set(SPC_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping server (none when empty)")

# The name Windows shows as the signed program's description: the product's.
set(_spc_sign_name plenavo)
set(_spc_sign_settings ${CMAKE_BINARY_DIR}/signing.txt)

if(SPC_SIGN_PKCS12)
  find_program(SPC_OSSLSIGNCODE osslsigncode)
  if(NOT SPC_OSSLSIGNCODE)
    message(FATAL_ERROR "SPC_SIGN_PKCS12 is set but osslsigncode is not found (Debian package osslsigncode)")
  endif()
  if(NOT EXISTS "${SPC_SIGN_PKCS12}")
    message(FATAL_ERROR "SPC_SIGN_PKCS12: no file ${SPC_SIGN_PKCS12}")
  endif()
  if(SPC_SIGN_PASSWORD_FILE AND NOT EXISTS "${SPC_SIGN_PASSWORD_FILE}")
    message(FATAL_ERROR "SPC_SIGN_PASSWORD_FILE: no file ${SPC_SIGN_PASSWORD_FILE}")
  endif()
  set(_spc_sign_options --osslsigncode ${SPC_OSSLSIGNCODE} --pkcs12 ${SPC_SIGN_PKCS12} --name ${_spc_sign_name})
  if(SPC_SIGN_PASSWORD_FILE)
    list(APPEND _spc_sign_options --password-file ${SPC_SIGN_PASSWORD_FILE})
    set(_password "its password from ${SPC_SIGN_PASSWORD_FILE}")
  else()
    set(_password "its password from the build's environment variable SPC_SIGN_PASSWORD, if set")
  endif()
  if(SPC_SIGN_URL)
    list(APPEND _spc_sign_options --url ${SPC_SIGN_URL})
  endif()
  if(SPC_SIGN_TIMESTAMP_URL)
    list(APPEND _spc_sign_options --timestamp ${SPC_SIGN_TIMESTAMP_URL})
    set(_timestamp "time-stamped by ${SPC_SIGN_TIMESTAMP_URL}")
  else()
    set(_timestamp "not time-stamped (SPC_SIGN_TIMESTAMP_URL)")
  endif()
  set(SPC_SIGN_OPTIONS ${_spc_sign_options} CACHE INTERNAL "")
  set(SPC_SIGN_DEPENDS ${_spc_sign_settings} ${SPC_SIGN_PKCS12} CACHE INTERNAL "")
  message(STATUS "Signed build: spc-launcher.exe and its package signed with ${SPC_SIGN_PKCS12}, ${_password}; "
                 "${_timestamp}")
else()
  set(SPC_SIGN_OPTIONS "" CACHE INTERNAL "")
  set(SPC_SIGN_DEPENDS ${_spc_sign_settings} CACHE INTERNAL "")
  message(STATUS "Unsigned build: spc-launcher.exe and its package are not signed (SPC_SIGN_PKCS12 names a "
                 "code-signing certificate)")
endif()
# Rewritten only when the settings change. No password is among them.
file(CONFIGURE OUTPUT ${_spc_sign_settings} CONTENT "${SPC_SIGN_OPTIONS}\n" @ONLY)

function(spc_sign_command variable in out)
  set(${variable} bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sign.sh ${SPC_SIGN_OPTIONS} ${in} ${out} PARENT_SCOPE)
endfunction()

function(spc_sign_program target)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SPC_SIGN_DEPENDS})
  if(SPC_SIGN_OPTIONS)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sign.sh ${SPC_SIGN_OPTIONS} $<TARGET_FILE:${target}>
      COMMENT "Signing ${target}"
      VERBATIM)
  endif()
endfunction()
