# Settings of the WebAssembly build (LUMENO_WEB), taken before any target is
# made. The program's readers and writers report malformed files by
# exceptions, which emscripten catches only when they are enabled at compile
# and link time alike.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "LUMENO_WEB builds with emscripten: cmake --preset web, or emcmake cmake ...")
endif()
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/lib/LibcxxCompat.h>")

# emscripten's JavaScript optimiser loads the acorn parser, which Debian
# installs as a Node.js module (node-acorn) in /usr/share/nodejs. Debian's
# node looks there by itself; a Node.js from elsewhere needs to be told.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ZlibFromSource.cmake)
