# The page scripts built by esbuild (ui/node_modules, installed by scripts/setup.sh from the pinned
# lock file), each one IIFE script: the CodeMirror 6 library from its npm packages
# (ui/bundles/cm6.entry.js, minified) and the split editor from its modules under ui/editor/. A
# bundle is rebuilt only when its sources or the lock file change, so a configured tree builds offline.
set(QUELTO_BUILT_UI_DIR ${CMAKE_BINARY_DIR}/ui-built)
set(QUELTO_ESBUILD ${PROJECT_SOURCE_DIR}/ui/node_modules/.bin/esbuild)
if(NOT EXISTS ${QUELTO_ESBUILD})
  message(FATAL_ERROR "esbuild is missing from ui/node_modules: run scripts/setup.sh, which installs the "
                      "pinned npm packages, then configure again")
endif()

# One bundle: ENTRY (below ui/) becomes ASSET (below QUELTO_BUILT_UI_DIR); the other arguments are
# esbuild options. Appends the built file to OUT_VAR.
function(quelto_ui_bundle out_var entry asset)
  set(ui ${PROJECT_SOURCE_DIR}/ui)
  get_filename_component(entry_dir ${ui}/${entry} DIRECTORY)
  file(GLOB sources CONFIGURE_DEPENDS ${entry_dir}/*.js)
  set(output ${QUELTO_BUILT_UI_DIR}/${asset})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${QUELTO_ESBUILD} ${ui}/${entry} --bundle --format=iife ${ARGN} --target=es2020 --log-level=warning
            --outfile=${output}
    DEPENDS ${sources} ${ui}/package-lock.json
    COMMENT "Bundling ${asset} with esbuild"
    VERBATIM)
  set(${out_var} ${${out_var}} ${output} PARENT_SCOPE)
endfunction()

# Adds the build rules in the calling directory; OUT_VAR gets the built files.
function(quelto_ui_bundles out_var)
  set(outputs)
  quelto_ui_bundle(outputs bundles/cm6.entry.js editor/cm6.min.js --minify)
  quelto_ui_bundle(outputs editor/index.js editor/editor.js)
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
