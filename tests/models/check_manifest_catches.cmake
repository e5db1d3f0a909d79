# SPDX-License-Identifier: Apache-2.0
# The manifest check must fail, naming the file, on a changed file, a missing one, an unlisted one
# and an 8-bit one without its float reference: a check that always passed would look the same as
# a good one.
# cmake -DMODELS_DIR=... -DSCRATCH=<folder it may empty> -P check_manifest_catches.cmake
cmake_minimum_required(VERSION 3.21)  # script mode: IN_LIST, file(COPY_FILE)
set(check ${CMAKE_CURRENT_LIST_DIR}/check_manifest.cmake)

function(fresh_copy)
  file(REMOVE_RECURSE ${SCRATCH})
  file(MAKE_DIRECTORY ${SCRATCH})
  file(GLOB files ${MODELS_DIR}/*.bin ${MODELS_DIR}/manifest.json)
  file(COPY ${files} DESTINATION ${SCRATCH})
endfunction()

function(run_check rc_var out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODELS_DIR=${SCRATCH} -P ${check}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${rc_var} ${rc} PARENT_SCOPE)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_failure what name)
  run_check(rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "check_manifest passed ${what}")
  endif()
  string(FIND "${out}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check_manifest failed ${what} without naming ${name}:\n${out}")
  endif()
endfunction()

fresh_copy()
run_check(rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_manifest fails on an unchanged copy:\n${out}")
endif()

# One byte more at the end (CMake strings cannot hold NUL bytes, so no byte is rewritten in place).
file(APPEND ${SCRATCH}/regionClassify_quantized.bin "x")
expect_failure("a file with a byte added" regionClassify_quantized.bin)

fresh_copy()
file(REMOVE ${SCRATCH}/graphClassify_quantized.bin)
expect_failure("a listed file missing" graphClassify_quantized.bin)

fresh_copy()
file(COPY_FILE ${SCRATCH}/codeDetect_quantized.bin ${SCRATCH}/codeDetect_v2_quantized.bin)
expect_failure("an unlisted .bin" codeDetect_v2_quantized.bin)

fresh_copy()
file(READ ${SCRATCH}/manifest.json json)
string(JSON json REMOVE "${json}" files codeDetect_quantized.bin float_reference commit)
file(WRITE ${SCRATCH}/manifest.json "${json}")
expect_failure("an 8-bit file without the commit of its float file" codeDetect_quantized.bin)

file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "check_manifest_catches: a changed, a missing, an unlisted file and a lost float reference each fail the check")
