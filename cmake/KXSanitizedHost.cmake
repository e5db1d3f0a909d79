# SPDX-License-Identifier: Apache-2.0
# kx_sanitized_host_env(VAR [JVM]): the environment an interpreter that is not itself sanitized
# (python3, java) needs to load the sanitized libraries of a -DKX_SANITIZE=ON build: the sanitizer's
# runtime first, and libstdc++ with it so that its C++ exception interceptors find their target.
# Interpreters leak by design; the JVM takes segmentation faults for its own use.
function(kx_sanitized_host_env var)
  set(env)
  if(KX_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so OUTPUT_VARIABLE stdcxx
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(options detect_leaks=0)
    if("JVM" IN_LIST ARGN)
      string(APPEND options ":handle_segv=0:allow_user_segv_handler=1")
    endif()
    set(env "LD_PRELOAD=${asan} ${stdcxx}" ASAN_OPTIONS=${options})
  endif()
  set(${var} ${env} PARENT_SCOPE)
endfunction()
