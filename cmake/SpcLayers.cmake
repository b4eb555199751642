# The layers of src/ as the build sees them: each library may include only
# the folders (and files) of src/ that it is given here and those of the
# libraries it links, never the whole tree. Each library gets an include
# root of its own in the build folder, holding links to what it offers; a
# header of a layer it does not link is not found, and the build says so.
#
# spc_expose(TARGET SCOPE PATH...): PATH (a folder or a file under src/) is
# includable as "PATH/..." by TARGET, and with SCOPE PUBLIC or INTERFACE by
# whatever links it.
function(spc_expose target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    set(link ${root}/${path})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
