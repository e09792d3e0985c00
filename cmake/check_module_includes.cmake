# Fails when a file of module MODULE (folder MODULE_DIR) includes a header of a module outside REACH.
# Run as: cmake -DMODULE=.. -DMODULE_DIR=.. -DREACH=a,b -DMODULES=a,b,c -DSTAMP=.. -P this file.
cmake_policy(VERSION 3.25)
string(REPLACE "," ";" reach "${REACH}")
string(REPLACE "," ";" modules "${MODULES}")
file(GLOB_RECURSE files ${MODULE_DIR}/*.cpp ${MODULE_DIR}/*.h)

set(faults "")
foreach(file IN LISTS files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    # "module/header.h" (or <module/header.h>) names a folder module, "name.h" a file of src/ itself
    # (embedded_assets.h); <name.h> is a system header such as <strings.h>.
    if(line MATCHES "[\"<]([A-Za-z0-9_]+)/")
      set(target_module ${CMAKE_MATCH_1})
    elseif(line MATCHES "\"([A-Za-z0-9_]+)\\.h\"")
      set(target_module ${CMAKE_MATCH_1})
    else()
      continue()
    endif()
    if(target_module IN_LIST modules AND NOT target_module IN_LIST reach)
      string(REGEX MATCH "[\"<][^\">]+[\">]" header "${line}")
      file(RELATIVE_PATH shown ${MODULE_DIR}/.. ${file})
      string(APPEND faults "  ${shown} includes ${header}, but ${MODULE} does not build on ${target_module}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Module ${MODULE} reaches only ${REACH} (its DEPS in src/CMakeLists.txt):\n${faults}")
endif()
file(TOUCH ${STAMP})
