# SPDX-License-Identifier: Apache-2.0
include_guard(GLOBAL)

# kx_add_test_adapter(NAME [fn...]): the scriptable test adapter as shared library NAME, lacking
# the listed adapter functions (for "failed to load sym").
function(kx_add_test_adapter name)
  # The digest for the manifest of the vendor roots it stages.
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/tests/testadapter/TestAdapter.cpp ${PROJECT_SOURCE_DIR}/foundation/Sha256.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  foreach(fn IN LISTS ARGN)
    target_compile_definitions(${name} PRIVATE KX_TEST_ADAPTER_WITHOUT_${fn})
  endforeach()
endfunction()
