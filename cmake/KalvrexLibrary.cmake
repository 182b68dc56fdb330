# One CMake library per folder. Each library's include root holds only its
# own folder (a link named by PREFIX), so a header is found only by the
# libraries that link the one it belongs to: an include that points the
# wrong way fails to build.
function(kalvrex_library name)
  cmake_parse_arguments(L "" "PREFIX" "SOURCES;DEPENDS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  get_filename_component(link_parent ${root}/${L_PREFIX} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT EXISTS ${root}/${L_PREFIX})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${L_PREFIX} SYMBOLIC)
  endif()
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC kalvrex_warnings ${L_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE kalvrex_warnings ${L_DEPENDS})
  endif()
endfunction()
