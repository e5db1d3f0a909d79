# SPDX-License-Identifier: Apache-2.0
# Installs the build into a fresh prefix, builds the C consumer against it once through
# find_package and once through pkg-config, and runs both on the sample picture with the
# installed adapter and models (KX_VENDOR_ROOT unset); then the installed kxscan, and the
# version of both packages; the installed Python package and Java jar.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_scan program)
  string(REPLACE "|" ";" emulator "${EMULATOR}")
  run(${CMAKE_COMMAND} -E env --unset=KX_VENDOR_ROOT ${emulator} ${program} ${SAMPLE})
  if(NOT last_output MATCHES "^layout ok\n.*\ntext=Hello from KXScanCode!")
    message(FATAL_ERROR "${program}: unexpected output: ${last_output}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
if(NOT EXISTS ${prefix}/${LIBDIR}/KXScanCode/vendor/lib64/libPmNNAdapter.so)
  message(FATAL_ERROR "the adapter was not installed under the prefix")
endif()

# A sanitized library needs its runtime linked into the program that loads it.
set(toolchain)
if(TOOLCHAIN)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -DCMAKE_PREFIX_PATH=${prefix} ${toolchain}
    "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
expect_scan(${WORK_DIR}/consumer/consumer)

# The same program through pkg-config, with nothing but the installed .pc file to go by.
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
run(${PKG_CONFIG} --cflags --libs kxscancode)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(consumer_flags UNIX_COMMAND "${CONSUMER_FLAGS}")
run(${C_COMPILER} -std=c11 -Wall -Wextra -Werror ${CONSUMER_DIR}/main.c ${flags} ${consumer_flags}
    -Wl,-rpath,${prefix}/${LIBDIR} -o ${WORK_DIR}/consumer-pc)
expect_scan(${WORK_DIR}/consumer-pc)

# Both packages say the project's version.
run(${PKG_CONFIG} --modversion kxscancode)
string(STRIP "${last_output}" pc_version)
file(STRINGS ${prefix}/${LIBDIR}/cmake/KXScanCode/KXScanCodeConfigVersion.cmake cmake_version REGEX "PACKAGE_VERSION \"")
if(NOT cmake_version MATCHES "\"${pc_version}\"")
  message(FATAL_ERROR "pkg-config says ${pc_version}, the CMake package ${cmake_version}")
endif()

if(KXSCAN_INSTALLED)
  run(${CMAKE_COMMAND} -E env --unset=KX_VENDOR_ROOT --unset=LD_LIBRARY_PATH ${prefix}/${BINDIR}/kxscan --version)
  if(NOT last_output MATCHES "^kxscan ${pc_version}\n")
    message(FATAL_ERROR "kxscan --version: ${last_output}")
  endif()
  run(${CMAKE_COMMAND} -E env --unset=KX_VENDOR_ROOT --unset=LD_LIBRARY_PATH ${prefix}/${BINDIR}/kxscan ${SAMPLE})
  if(NOT last_output MATCHES ": qrcode .* text=Hello from KXScanCode!")
    message(FATAL_ERROR "installed kxscan: unexpected output: ${last_output}")
  endif()
  if(NOT EXISTS ${prefix}/${MANDIR}/man1/kxscan.1)
    message(FATAL_ERROR "the manual page was not installed")
  endif()
endif()

if(PYTHON_INSTALLED)
  string(REPLACE "|" ";" python "${PYTHON_INSTALLED}")
  list(GET python 0 interpreter)
  list(GET python 1 site)
  run(${CMAKE_COMMAND} -E env --unset=KX_VENDOR_ROOT --unset=LD_LIBRARY_PATH PYTHONPATH=${prefix}/${site}
      ${interpreter} -c "import kxscancode\nprint(kxscancode.__version__)\nprint(kxscancode.__file__)")
  if(NOT last_output MATCHES "^${pc_version}\n${prefix}/")
    message(FATAL_ERROR "the installed Python package: ${last_output}")
  endif()
endif()

# The installed jar finds its JNI library where the install put it, with no java.library.path.
if(JAVA_INSTALLED)
  string(REPLACE "|" ";" java "${JAVA_INSTALLED}")
  list(GET java 0 jvm)
  list(GET java 1 jar)
  run(${CMAKE_COMMAND} -E env --unset=KX_VENDOR_ROOT --unset=LD_LIBRARY_PATH
      ${jvm} -cp ${prefix}/${jar} ${JAVA_EXAMPLE} ${SAMPLE_PICTURE})
  if(NOT last_output MATCHES ": QRCode Hello from KXScanCode!")
    message(FATAL_ERROR "the installed jar: ${last_output}")
  endif()
endif()
