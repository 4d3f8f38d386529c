# The tool root of the cross build: build/toolroot, whose system folder
# System/101 holds the linker script and the runtime headers under ZEPH/ and
# the stub runtime library ZEPHRelease.a, cross-compiled from weak stand-ins
# of everything the headers in runtime/include declare and of the fixed
# extern declarations the coder writes into the generated headers. The compiler,
# objcopy and xsltproc are found on PATH; toolroot/bin may hold others.
set(CODER_TOOL_ROOT_DIR ${CMAKE_BINARY_DIR}/toolroot)
set(CODER_SYSTEM_FILES ${CODER_TOOL_ROOT_DIR}/System/101)
set(RUNTIME_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/runtime/include)
file(GLOB_RECURSE RUNTIME_HEADERS CONFIGURE_DEPENDS ${RUNTIME_INCLUDE_DIR}/*)
# A header named with a backslash (as the generated code includes it) is
# copied with the others but cannot be named as a dependency.
list(FILTER RUNTIME_HEADERS EXCLUDE REGEX "[\\]")

add_custom_command(
  OUTPUT ${CODER_SYSTEM_FILES}/ZEPH/ZEPH.ld
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CODER_SYSTEM_FILES}/ZEPH ${CODER_TOOL_ROOT_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUNTIME_INCLUDE_DIR} ${CODER_SYSTEM_FILES}/ZEPH
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/runtime/zeph/ZEPH.ld ${CODER_SYSTEM_FILES}/ZEPH/ZEPH.ld
  DEPENDS ${RUNTIME_HEADERS} ${CMAKE_SOURCE_DIR}/runtime/zeph/ZEPH.ld
  COMMENT "Filling the system folder of the cross build")
set(TOOLROOT_OUTPUTS ${CODER_SYSTEM_FILES}/ZEPH/ZEPH.ld)

add_executable(coder_stub_runtime ${CMAKE_SOURCE_DIR}/tools/stub_runtime.cpp)

find_program(CODER_CROSS_CC powerpc-linux-gnu-gcc)
find_program(CODER_CROSS_AR powerpc-linux-gnu-ar)
if(CODER_CROSS_CC AND CODER_CROSS_AR)
  set(stub ${CMAKE_BINARY_DIR}/stub_runtime)
  set(cross_flags -Os -w -fno-builtin -misel -mhard-float -mstrict-align -mno-string -meabi)
  add_custom_command(
    OUTPUT ${CODER_SYSTEM_FILES}/ZEPHRelease.a
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stub} ${CODER_SYSTEM_FILES}
    COMMAND ${CODER_CROSS_CC} -E -x c -I ${RUNTIME_INCLUDE_DIR} ${RUNTIME_INCLUDE_DIR}/coder_runtime.h -o ${stub}/runtime.i
    COMMAND coder_stub_runtime ${stub}/runtime.i ${RUNTIME_INCLUDE_DIR} ${stub} ${CODER_SOURCES}
    COMMAND ${CODER_CROSS_CC} ${cross_flags} -c ${stub}/stub_functions.c -o ${stub}/stub_functions.o
    COMMAND ${CODER_CROSS_CC} ${cross_flags} -I ${RUNTIME_INCLUDE_DIR} -c ${stub}/stub_data.c -o ${stub}/stub_data.o
    COMMAND ${CODER_CROSS_CC} ${cross_flags} -c ${CMAKE_SOURCE_DIR}/runtime/zeph/start.c -o ${stub}/start.o
    COMMAND ${CMAKE_COMMAND} -E rm -f ${CODER_SYSTEM_FILES}/ZEPHRelease.a
    COMMAND ${CODER_CROSS_AR} rcs ${CODER_SYSTEM_FILES}/ZEPHRelease.a ${stub}/stub_functions.o ${stub}/stub_data.o
            ${stub}/start.o
    DEPENDS coder_stub_runtime ${RUNTIME_HEADERS} ${CODER_SOURCES} ${CMAKE_SOURCE_DIR}/runtime/zeph/start.c
    COMMENT "Building the stub runtime library ZEPHRelease.a")
  list(APPEND TOOLROOT_OUTPUTS ${CODER_SYSTEM_FILES}/ZEPHRelease.a)
else()
  message(STATUS "powerpc-linux-gnu-gcc not found: no stub runtime library (scripts/setup.sh installs it)")
endif()
add_custom_target(coder_toolroot ALL DEPENDS ${TOOLROOT_OUTPUTS})
