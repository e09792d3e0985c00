# The page scripts built from npm packages: each ui/bundles/NAME.entry.js becomes one minified IIFE
# script by esbuild (ui/node_modules, installed by scripts/setup.sh from the pinned lock file). The
# bundle is rebuilt only when its entry or the lock file changes, so a configured tree builds offline.
set(QUELTO_BUILT_UI_DIR ${CMAKE_BINARY_DIR}/ui-built)
set(QUELTO_ESBUILD ${PROJECT_SOURCE_DIR}/ui/node_modules/.bin/esbuild)
if(NOT EXISTS ${QUELTO_ESBUILD})
  message(FATAL_ERROR "esbuild is missing from ui/node_modules: run scripts/setup.sh, which installs the "
                      "pinned npm packages, then configure again")
endif()

# Adds the build rules in the calling directory; OUT_VAR gets the built files, below QUELTO_BUILT_UI_DIR.
function(quelto_ui_bundles out_var)
  set(lock ${PROJECT_SOURCE_DIR}/ui/package-lock.json)
  # entry -> asset path below the built root
  set(bundles "cm6.entry.js=editor/cm6.min.js")
  set(outputs)
  foreach(bundle IN LISTS bundles)
    string(REPLACE "=" ";" parts ${bundle})
    list(GET parts 0 entry)
    list(GET parts 1 asset)
    set(output ${QUELTO_BUILT_UI_DIR}/${asset})
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${QUELTO_ESBUILD} ${PROJECT_SOURCE_DIR}/ui/bundles/${entry} --bundle --format=iife --minify
              --target=es2020 --log-level=warning --outfile=${output}
      DEPENDS ${PROJECT_SOURCE_DIR}/ui/bundles/${entry} ${lock}
      COMMENT "Bundling ${asset} with esbuild"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
