# zlib for the WebAssembly build, compiled here from source with the same
# toolchain, since no Debian package ships zlib for WebAssembly and the build
# has no network. The source is the pristine zlib that GNU binutils carries
# in its tree, as Debian's binutils-source package ships it
# (/usr/src/binutils/binutils-VERSION.tar.xz, zlib 1.2.12 in Debian 12): only
# the zlib folder is unpacked, once, into the build tree. Another unpacked
# zlib (apt-get source zlib, for one) can be named by LUMENO_ZLIB_SOURCE_DIR.
set(LUMENO_ZLIB_SOURCE_DIR "" CACHE PATH "An unpacked zlib source tree (default: from binutils-source)")

set(zlib_files adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c
  infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)

if(NOT LUMENO_ZLIB_SOURCE_DIR)
  set(zlib_unpacked ${CMAKE_BINARY_DIR}/zlib-source)
  file(GLOB zlib_archives /usr/src/binutils/binutils-*.tar.xz)
  if(NOT zlib_archives)
    message(FATAL_ERROR "The zlib source was not found: the web build takes it from Debian's "
      "binutils-source package (scripts/install-deps.sh --tests installs it), or from "
      "-DLUMENO_ZLIB_SOURCE_DIR=<an unpacked zlib>")
  endif()
  list(SORT zlib_archives)
  list(GET zlib_archives -1 zlib_archive)
  get_filename_component(zlib_top ${zlib_archive} NAME)
  string(REGEX REPLACE "\\.tar\\.xz$" "" zlib_top ${zlib_top})
  if(NOT EXISTS ${zlib_unpacked}/${zlib_top}/zlib/zlib.h)
    message(STATUS "Unpacking zlib from ${zlib_archive}")
    # GNU tar, as the archive stores some files twice, the second time as a
    # hard link to the first (zconf.h, example.c), which CMake's own
    # extraction refuses.
    file(MAKE_DIRECTORY ${zlib_unpacked})
    execute_process(COMMAND tar -xJf ${zlib_archive} -C ${zlib_unpacked} ${zlib_top}/zlib
      RESULT_VARIABLE zlib_untar)
    if(NOT zlib_untar EQUAL 0)
      message(FATAL_ERROR "Unpacking zlib from ${zlib_archive} failed")
    endif()
  endif()
  set(LUMENO_ZLIB_SOURCE_DIR ${zlib_unpacked}/${zlib_top}/zlib)
endif()

set(zlib_sources ${zlib_files})
list(TRANSFORM zlib_sources PREPEND ${LUMENO_ZLIB_SOURCE_DIR}/)
add_library(lumeno_zlib STATIC ${zlib_sources})
target_include_directories(lumeno_zlib SYSTEM PUBLIC ${LUMENO_ZLIB_SOURCE_DIR})
target_compile_definitions(lumeno_zlib PRIVATE HAVE_UNISTD_H)
target_compile_options(lumeno_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS lumeno_zlib)
