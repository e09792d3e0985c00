# quelto_module(NAME [DEPS module...] [LIBS target...])
#
# One static library, quelto_NAME, per folder of src/: every source under src/NAME/. DEPS names the
# modules it builds on, each declared before it, so the modules form layers and never a cycle; LIBS
# names the outside libraries it uses. A module's files may include only its own headers and those of
# the modules it reaches through DEPS: every build checks that, so a lower module never includes a
# higher one. Every module joins quelto_core, the whole application that the program and tests link.
set(QUELTO_LAYERING_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_module_includes.cmake)

function(quelto_module_names out_var)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${QUELTO_SOURCE_DIR} ${QUELTO_SOURCE_DIR}/*)
  set(names embedded_assets bastle)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${QUELTO_SOURCE_DIR}/${entry})
      list(APPEND names ${entry})
    endif()
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# Declares a library already made as module NAME: what it reaches, and its place in quelto_core.
function(quelto_declare_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPS")
  set(reach ${name})
  foreach(dep IN LISTS arg_DEPS)
    get_property(known GLOBAL PROPERTY QUELTO_REACH_${dep} SET)
    if(NOT known)
      message(FATAL_ERROR "module ${name}: its dependency ${dep} must be declared before it")
    endif()
    get_property(dep_reach GLOBAL PROPERTY QUELTO_REACH_${dep})
    list(APPEND reach ${dep_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY QUELTO_REACH_${name} ${reach})
  set_property(GLOBAL APPEND PROPERTY QUELTO_MODULE_TARGETS quelto_${name})
  set(QUELTO_MODULE_REACH ${reach} PARENT_SCOPE)
endfunction()

# Adds the build step that checks the includes of module NAME (folder DIR) against the reach just
# declared; OUT_VAR gets the stamp file a target depends on to run it.
function(quelto_include_check name dir out_var)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(checked ${CMAKE_CURRENT_BINARY_DIR}/layering/${name}.checked)
  quelto_module_names(modules)
  string(REPLACE ";" "," reach_text "${QUELTO_MODULE_REACH}")
  string(REPLACE ";" "," modules_text "${modules}")
  add_custom_command(
    OUTPUT ${checked}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${name} -DMODULE_DIR=${dir} -DREACH=${reach_text}
            -DMODULES=${modules_text} -DSTAMP=${checked} -P ${QUELTO_LAYERING_CHECK}
    DEPENDS ${files} ${QUELTO_LAYERING_CHECK}
    COMMENT "Checking the includes of module ${name}"
    VERBATIM)
  set(${out_var} ${checked} PARENT_SCOPE)
endfunction()

# Declares a library made elsewhere (a package beside src/, folder DIR) as module NAME, and checks its
# includes as every module's are: nothing is built from it before the check has passed.
function(quelto_declare_package name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPS")
  quelto_declare_module(${name} DEPS ${arg_DEPS})
  quelto_include_check(${name} ${dir} checked)
  add_custom_target(quelto_${name}_layering DEPENDS ${checked})
  add_dependencies(quelto_${name} quelto_${name}_layering)
endfunction()

function(quelto_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPS;LIBS")
  set(dir ${QUELTO_SOURCE_DIR}/${name})
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "module ${name}: there is no folder src/${name}")
  endif()
  quelto_declare_module(${name} DEPS ${arg_DEPS})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  quelto_include_check(${name} ${dir} checked)

  list(TRANSFORM arg_DEPS PREPEND quelto_ OUTPUT_VARIABLE dep_targets)
  if(sources)
    add_library(quelto_${name} STATIC ${sources} ${checked})
    target_include_directories(quelto_${name} PUBLIC ${QUELTO_SOURCE_DIR})
    target_link_libraries(quelto_${name} PUBLIC ${dep_targets} ${arg_LIBS})
  else()
    # Headers only: nothing to compile, but their includes are checked all the same.
    add_library(quelto_${name} INTERFACE)
    target_include_directories(quelto_${name} INTERFACE ${QUELTO_SOURCE_DIR})
    target_link_libraries(quelto_${name} INTERFACE ${dep_targets} ${arg_LIBS})
    add_custom_target(quelto_${name}_layering ALL DEPENDS ${checked})
  endif()
endfunction()
