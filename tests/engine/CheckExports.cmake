# SPDX-License-Identifier: Apache-2.0
# cmake -DNM=nm -DLIBRARY=libKXScanCode.so -DLIST=exported-symbols.txt -P CheckExports.cmake
# Fails when the library exports a symbol the list does not name, or lacks one the list names.
cmake_minimum_required(VERSION 3.21)
execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()

# A list line as a regular expression: * for any text, everything else as it is.
function(glob_regex glob out)
  string(REGEX REPLACE "([][.+?^$(){}|\\\\])" "\\\\\\1" re "${glob}")
  string(REPLACE "*" ".*" re "${re}")
  set(${out} "^${re}$" PARENT_SCOPE)
endfunction()

file(STRINGS ${LIST} lines REGEX "^[^#]")
set(patterns)
foreach(line IN LISTS lines)
  glob_regex("${line}" re)
  list(APPEND patterns "${re}")
endforeach()

string(REPLACE ";" "\\;" out "${out}")
string(REPLACE "\n" ";" symbols "${out}")
set(strays)
set(matched)
foreach(symbol IN LISTS symbols)
  if(NOT symbol MATCHES "^[0-9a-f]+ ([A-Za-z]) (.*)$")
    continue()
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(name "${CMAKE_MATCH_2}")
  set(symbol "${kind} ${name}")
  # The linker's markers (the arm64 linker adds its own spellings of the bss bounds), and
  # AddressSanitizer's one-definition markers of exported data.
  if(name MATCHES "^(__bss_start|_edata|_end|__bss_start__|__bss_end__|_bss_end__|__end__)$" OR
     name MATCHES "^__odr_asan[._]")
    continue()
  endif()
  # The standard library's type tables, which the compiler gives default visibility. Its template
  # code stays local (a copy exported would be the one zxing-cpp's calls are bound to), so a
  # function of std:: is a stray like any other.
  if(kind MATCHES "^[V]$" AND name MATCHES "^(typeinfo|typeinfo name|vtable|VTT) for std::")
    continue()
  endif()
  # A class's tables and thunks belong to it: they count as one of its members.
  if(name MATCHES "^(typeinfo for|typeinfo name for|vtable for|VTT for|construction vtable for) (.*)$")
    set(name "${CMAKE_MATCH_2}::")
  endif()
  string(REGEX REPLACE "^(non-virtual thunk to|virtual thunk to) " "" name "${name}")
  set(allowed FALSE)
  foreach(re IN LISTS patterns)
    if(name MATCHES "${re}")
      set(allowed TRUE)
      list(APPEND matched "${re}")
      break()
    endif()
  endforeach()
  if(NOT allowed)
    list(APPEND strays "${symbol}")
  endif()
endforeach()

set(missing)
foreach(re IN LISTS patterns)
  if(NOT re IN_LIST matched)
    list(APPEND missing "${re}")
  endif()
endforeach()
if(strays OR missing)
  list(JOIN strays "\n  " strays)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "exported but not listed:\n  ${strays}\nlisted but not exported:\n  ${missing}")
endif()
list(LENGTH symbols count)
message(STATUS "${count} exported symbols, each listed")
