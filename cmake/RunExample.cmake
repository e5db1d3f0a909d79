# SPDX-License-Identifier: Apache-2.0
# Runs an example of the README as it is written there: the README must hold the example file
# word for word, and the example's output must match EXPECT.
#   cmake -DREADME=... -DEXAMPLE=... -DEXPECT=regex -DWORK_DIR=dir -P RunExample.cmake -- command...
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "${example}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.md does not hold ${EXAMPLE} as it is")
endif()
set(command)
set(take FALSE)
foreach(i RANGE ${CMAKE_ARGC})
  if(take)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(take TRUE)
  endif()
endforeach()
execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${command}: exit ${rc}\n${out}\n${err}")
endif()
