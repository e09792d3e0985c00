# Compiles every file under ui/ (but the npm tree, its manifests and the page-globals registry) into
# the program.
add_executable(embed_assets ${PROJECT_SOURCE_DIR}/scripts/embed_assets.cpp)

function(quelto_embedded_assets_source out_var)
  set(root ${PROJECT_SOURCE_DIR}/ui)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${root}/*)
  list(FILTER files EXCLUDE REGEX "/ui/(node_modules|package(-lock)?\\.json|preview/page-globals\\.json)")
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets_table.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND embed_assets ${output} ${root} ${files}
    DEPENDS embed_assets ${files}
    COMMENT "Embedding ui/ assets"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
