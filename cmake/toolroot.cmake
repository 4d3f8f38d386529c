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

# The generated code names a few headers with a backslash ("lwip\netif.h").
# The source tree keeps them under plain paths (lwip/netif.h), which a glob
# can record; in a system folder each takes the name the code includes, and
# its folder goes (a sys/ folder there would hide the host's <sys/...>).
set(RUNTIME_BACKSLASH_HEADERS lwip/netif.h)
set(SIM_BACKSLASH_HEADERS sys/stat.h)
function(backslash_names out dir)
  set(cmds)
  foreach(h ${ARGN})
    string(REPLACE "/" "\\" named ${h})
    get_filename_component(top ${h} DIRECTORY)
    list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E rename ${dir}/${h} ${dir}/${named}
                     COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}/${top})
  endforeach()
  set(${out} ${cmds} PARENT_SCOPE)
endfunction()

backslash_names(zeph_names ${CODER_SYSTEM_FILES}/ZEPH ${RUNTIME_BACKSLASH_HEADERS})
add_custom_command(
  OUTPUT ${CODER_SYSTEM_FILES}/ZEPH/ZEPH.ld
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CODER_SYSTEM_FILES}/ZEPH ${CODER_TOOL_ROOT_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUNTIME_INCLUDE_DIR} ${CODER_SYSTEM_FILES}/ZEPH
  ${zeph_names}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/runtime/zeph/ZEPH.ld ${CODER_SYSTEM_FILES}/ZEPH/ZEPH.ld
  DEPENDS ${RUNTIME_HEADERS} ${CMAKE_SOURCE_DIR}/runtime/zeph/ZEPH.ld
  COMMENT "Filling the system folder of the cross build"
  VERBATIM)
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
    COMMENT "Building the stub runtime library ZEPHRelease.a"
    VERBATIM)
  list(APPEND TOOLROOT_OUTPUTS ${CODER_SYSTEM_FILES}/ZEPHRelease.a)
else()
  message(STATUS "powerpc-linux-gnu-gcc not found: no stub runtime library (scripts/setup.sh installs it)")
endif()

# The system folder of the simulation build, Simulation/101: the runtime
# headers with the simulator's headers (runtime/sim) over them, and three
# host libraries: sim_op.a (the simulator's operations), sim_shim.a (the
# Windows layer) and sim_runtime.a (weak stand-ins of the controller
# runtime, as for the cross build). The library the coder builds is 32-bit;
# x64/ holds the same libraries for a host that cannot run 32-bit programs.
set(CODER_SIM_FILES ${CODER_TOOL_ROOT_DIR}/Simulation/101)
file(GLOB_RECURSE SIM_SHIM_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/runtime/sim/*)
find_program(CODER_HOST_CC gcc)
find_program(CODER_HOST_AR ar)
set(sim_archs)
if(CODER_HOST_CC AND CODER_HOST_AR)
  file(WRITE ${CMAKE_BINARY_DIR}/sim_check.c "#include <stdio.h>\nint sim_check(void) { return 0; }\n")
  foreach(bits 32 64)
    # A shared library of this width compiles and links.
    execute_process(COMMAND ${CODER_HOST_CC} -m${bits} -shared -fPIC ${CMAKE_BINARY_DIR}/sim_check.c
                            -o ${CMAKE_BINARY_DIR}/sim_check${bits}.so
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      list(APPEND sim_archs ${bits})
    endif()
  endforeach()
endif()
if(NOT "32" IN_LIST sim_archs)
  message(STATUS "gcc -m32 does not work: no simulation libraries (scripts/setup.sh installs gcc-multilib)")
endif()
set(sim_cmds)
set(sim_outputs)
set(host_stub ${CMAKE_BINARY_DIR}/host_stub_runtime)
foreach(bits ${sim_archs})
  if(bits EQUAL 32)
    set(dir ${CODER_SIM_FILES})
  else()
    set(dir ${CODER_SIM_FILES}/x64)
  endif()
  set(obj ${host_stub}/m${bits})
  set(cc ${CODER_HOST_CC} -m${bits} -fPIC -w -g)
  list(APPEND sim_cmds
       COMMAND ${CMAKE_COMMAND} -E make_directory ${obj} ${dir}
       COMMAND ${cc} -c ${host_stub}/stub_functions.c -o ${obj}/stub_functions.o
       COMMAND ${cc} -I ${RUNTIME_INCLUDE_DIR} -c ${host_stub}/stub_data.c -o ${obj}/stub_data.o
       COMMAND ${cc} -DSIMULATION -I ${CODER_SIM_FILES} -c ${CMAKE_SOURCE_DIR}/runtime/sim/sim_op.c -o ${obj}/sim_op.o
       COMMAND ${cc} -c ${CMAKE_SOURCE_DIR}/runtime/sim/sim_defaults.c -o ${obj}/sim_defaults.o
       COMMAND ${cc} -I ${CODER_SIM_FILES} -c ${CMAKE_SOURCE_DIR}/runtime/sim/sim_shim.c -o ${obj}/sim_shim.o
       COMMAND ${CMAKE_COMMAND} -E rm -f ${dir}/sim_runtime.a ${dir}/sim_op.a ${dir}/sim_shim.a
       COMMAND ${CODER_HOST_AR} rcs ${dir}/sim_runtime.a ${obj}/stub_functions.o ${obj}/stub_data.o
       COMMAND ${CODER_HOST_AR} rcs ${dir}/sim_op.a ${obj}/sim_op.o ${obj}/sim_defaults.o
       COMMAND ${CODER_HOST_AR} rcs ${dir}/sim_shim.a ${obj}/sim_shim.o)
  list(APPEND sim_outputs ${dir}/sim_runtime.a)
endforeach()
backslash_names(sim_names ${CODER_SIM_FILES} ${RUNTIME_BACKSLASH_HEADERS} ${SIM_BACKSLASH_HEADERS})
add_custom_command(
  OUTPUT ${CODER_SIM_FILES}/windows.h ${sim_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CODER_SIM_FILES} ${host_stub}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RUNTIME_INCLUDE_DIR} ${CODER_SIM_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/runtime/sim ${CODER_SIM_FILES}
  ${sim_names}
  COMMAND ${CODER_HOST_CC} -E -x c -I ${RUNTIME_INCLUDE_DIR} ${RUNTIME_INCLUDE_DIR}/coder_runtime.h
          -o ${host_stub}/runtime.i
  COMMAND coder_stub_runtime ${host_stub}/runtime.i ${RUNTIME_INCLUDE_DIR} ${host_stub} ${CODER_SOURCES}
  ${sim_cmds}
  DEPENDS coder_stub_runtime ${RUNTIME_HEADERS} ${SIM_SHIM_FILES} ${CODER_SOURCES}
  COMMENT "Filling the system folder of the simulation build"
  VERBATIM)
list(APPEND TOOLROOT_OUTPUTS ${CODER_SIM_FILES}/windows.h ${sim_outputs})
add_custom_target(coder_toolroot ALL DEPENDS ${TOOLROOT_OUTPUTS})
