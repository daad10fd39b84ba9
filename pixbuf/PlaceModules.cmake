# Copies the module once for every type (lumeno-<name>.so), removes the
# copies of types that are gone, and writes a loaders cache listing the
# system's loaders and these.
#   cmake -DMODULE=... -DLIST=modules.txt -DDIR=loaders -DQUERY=gdk-pixbuf-query-loaders
#         -DSYSTEM_DIR=... -DCACHE=loaders.cache -P PlaceModules.cmake
file(STRINGS "${LIST}" names)
file(GLOB old "${DIR}/lumeno-*.so")
if(old)
  file(REMOVE ${old})
endif()
set(modules "")
foreach(name IN LISTS names)
  file(COPY_FILE "${MODULE}" "${DIR}/lumeno-${name}.so")
  list(APPEND modules "${DIR}/lumeno-${name}.so")
endforeach()
file(GLOB system "${SYSTEM_DIR}/*.so")
execute_process(COMMAND "${QUERY}" ${system} ${modules} OUTPUT_FILE "${CACHE}.new"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gdk-pixbuf-query-loaders failed: ${errors}")
endif()
file(RENAME "${CACHE}.new" "${CACHE}")
