# SPDX-License-Identifier: Apache-2.0
# kx_stage(FOLDER [BELOW stage...] [LIBS lib...]): the folder's sources as one object library,
# kx_<folder>, its subfolders' sources included (a new subfolder needs no edit here). A stage sees
# its own folder and the folders of the stages it links, nothing else: each folder is reachable
# only through a root of its own, `<build>/stages/<folder>/<folder>`, and only targets that link
# the stage get that root. An include that reaches up then fails to build.
function(kx_stage folder)
  cmake_parse_arguments(arg "" "" "BELOW;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(kx_${folder} OBJECT ${sources})
  # Hidden unless marked KX_EXPORT (include/KXScanCodeExport.h): the library shows its callers the
  # C functions and the named classes, nothing else.
  set_target_properties(kx_${folder} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(root ${PROJECT_BINARY_DIR}/stages/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(kx_${folder} PUBLIC ${root})
  set(below)
  foreach(stage IN LISTS arg_BELOW)
    list(APPEND below kx_${stage})
  endforeach()
  target_link_libraries(kx_${folder} PUBLIC ${below} ${arg_LIBS})
  set_property(GLOBAL APPEND PROPERTY KX_STAGE_TARGETS kx_${folder})
endfunction()
