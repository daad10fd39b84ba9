# Run by cmake --install once the modules are in ${dir}. When that is
# gdk-pixbuf's own loaders folder the system's cache is renewed, as a
# package's trigger renews it; any other folder gets a loaders.cache beside
# it that lists the system's loaders and the installed ones, for
# GDK_PIXBUF_MODULE_FILE. With DESTDIR (a package being made) nothing is
# run: the cache is the installing system's business.
#   variables: query, dir, system_dir
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
file(REAL_PATH "${dir}" installed)
set(own FALSE)
if(EXISTS "${system_dir}")
  file(REAL_PATH "${system_dir}" system)
  if(system STREQUAL installed)
    set(own TRUE)
  endif()
endif()
if(own)
  message(STATUS "Updating gdk-pixbuf's loaders cache")
  execute_process(COMMAND "${query}" --update-cache RESULT_VARIABLE status)
else()
  get_filename_component(cache "${installed}/../loaders.cache" ABSOLUTE)
  message(STATUS "Writing ${cache}")
  file(GLOB modules "${system_dir}/*.so" "${installed}/lumeno-*.so")
  execute_process(COMMAND "${query}" ${modules} OUTPUT_FILE "${cache}" RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(WARNING "gdk-pixbuf-query-loaders failed; run it by hand (see README)")
endif()
