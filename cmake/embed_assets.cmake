# Compiles every file under ui/ (but the npm tree, its manifests, the bundle sources, the lint
# configuration, the README and the globals registry) into the program, with the bundles built
# from ui/bundles/ and ui/editor/.
add_executable(embed_assets ${PROJECT_SOURCE_DIR}/scripts/embed_assets.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/ui_bundles.cmake)

function(quelto_embedded_assets_source out_var)
  set(root ${PROJECT_SOURCE_DIR}/ui)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${root}/*)
  list(FILTER files EXCLUDE REGEX "/ui/(node_modules|bundles|editor|package(-lock)?\\.json|page-globals\\.json|eslint\\.config\\.mjs|README\\.md)")
  quelto_ui_bundles(built)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets_table.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND embed_assets ${output} ${root} ${files} --root=${QUELTO_BUILT_UI_DIR} ${built}
    DEPENDS embed_assets ${files} ${built}
    COMMENT "Embedding ui/ assets"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
