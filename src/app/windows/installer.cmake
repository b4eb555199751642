# The Windows Installer package of spc-launcher.exe, built with wixl
# (msitools) from installer.wxs.in for the architecture of the build.
#
#   spc_add_installer(<target> <version> <folder> <output variable>)
#
# adds <target> (part of `all`), which makes
# <folder>/spc-launcher-<version>-<x64|x86>.msi, and sets <output variable>
# to its path. The
# publisher shown in Add/Remove Programs is SPC_PUBLISHER, none when empty.
# In a signed build (signing.cmake, included before this file is used) the
# package is signed as well, and the program it holds is the signed one.
set(SPC_PUBLISHER "" CACHE STRING "Publisher shown in Add/Remove Programs (none when empty)")
set(SPC_INSTALLER_SOURCE ${CMAKE_CURRENT_LIST_DIR}/installer.wxs.in CACHE INTERNAL "")
find_program(SPC_WIXL wixl)
if(NOT SPC_WIXL)
  message(STATUS "wixl not found (Debian package wixl): no Windows Installer package")
endif()

function(spc_add_installer target version folder output_variable)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(arch x64)
    set(defines -D Arch=x64 -D Win64=yes -D ProgramFilesFolder=ProgramFiles64Folder
                -D ComponentGuid=346731C6-E1E9-4DAF-9DED-0B5B35D24D64)
  else()
    set(arch x86)
    set(defines -D Arch=x86 -D Win64=no -D ProgramFilesFolder=ProgramFilesFolder
                -D ComponentGuid=5859C3D9-0524-4F0B-8046-3BA3DFF5005B)
  endif()
  set(msi ${folder}/spc-launcher-${version}-${arch}.msi)
  # wixl looks its sources up relative to the .wxs file.
  set(wix_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.wix)
  file(RELATIVE_PATH SPC_WIX_ICON ${wix_dir} ${PROJECT_SOURCE_DIR}/assets/launcher.ico)
  file(RELATIVE_PATH SPC_WIX_PROGRAM ${wix_dir} ${CMAKE_BINARY_DIR}/spc-launcher.exe)
  set(SPC_WIX_MANUFACTURER "")
  if(SPC_PUBLISHER)
    string(REPLACE "&" "&amp;" publisher "${SPC_PUBLISHER}")
    string(REPLACE "\"" "&quot;" publisher "${publisher}")
    string(REPLACE "<" "&lt;" publisher "${publisher}")
    set(SPC_WIX_MANUFACTURER " Manufacturer=\"${publisher}\"")
  endif()
  set(PROJECT_VERSION ${version})
  configure_file(${SPC_INSTALLER_SOURCE} ${wix_dir}/spc-launcher.wxs @ONLY)
  set(depends spc-launcher ${wix_dir}/spc-launcher.wxs ${PROJECT_SOURCE_DIR}/assets/launcher.ico ${SPC_SIGN_DEPENDS})
  if(SPC_SIGN_OPTIONS)
    # Made beside the .wxs, signed into its place, then removed: no unsigned
    # package is left in the build folder.
    set(unsigned ${wix_dir}/unsigned.msi)
    spc_sign_command(sign ${unsigned} ${msi})
    add_custom_command(OUTPUT ${msi}
      COMMAND ${SPC_WIXL} -a ${arch} ${defines} -o ${unsigned} ${wix_dir}/spc-launcher.wxs
      COMMAND ${sign}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${unsigned}
      DEPENDS ${depends}
      COMMENT "Windows Installer package ${msi}, signed"
      VERBATIM)
  else()
    add_custom_command(OUTPUT ${msi}
      COMMAND ${SPC_WIXL} -a ${arch} ${defines} -o ${msi} ${wix_dir}/spc-launcher.wxs
      DEPENDS ${depends}
      COMMENT "Windows Installer package ${msi}"
      VERBATIM)
  endif()
  add_custom_target(${target} ALL DEPENDS ${msi})
  set(${output_variable} ${msi} PARENT_SCOPE)
endfunction()
