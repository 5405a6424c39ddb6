# velkaran_add_dos_program(target source... [DATA_FILE name DATA_VARIABLE variable])
#
# An executable of a DOS program: its own main runs inside the model of the PC, with the host
# chosen by the host options (a window, or --headless). The program's sources are compiled with
# main renamed to dos_program_main (so a program's main must take argc and argv, and return its
# status), and the host entry supplies the executable's main and the program's time(), rand()
# and srand(); see platform/host/host_entry.cpp. The program links the graphics library
# (Velkaran::modex) or the mouse module (Velkaran::mouse) itself.
#
# DATA_FILE is the file the program opens in its current folder. The host looks for it in the
# folder that DATA_VARIABLE names, else in the current folder, else in the data folder of an
# installed program (VELKARAN_INSTALL_DATADIR/<target> beside VELKARAN_INSTALL_GAMESDIR), and
# starts the program in the folder where it found it (platform/host/program_info.h).
#
# velkaran_add_web_page(target [PAGE file] [TITLE text] [ARCHIVE file] [TOUCH_OFFSET "x y"])
#
# In a WebAssembly build, the web page of a DOS program: PAGE (target.html unless given) in the
# site folder, PROJECT_BINARY_DIR/site, with the page's script and style, the program's .js and
# .wasm files and the ARCHIVE it loads into its current folder. TITLE names the page. Serve the
# folder over HTTP and open the page. A native build has no pages: there it does nothing, so a
# project can ask for its page on every build.
#
# TOUCH_OFFSET "x y" is for a program whose screen shows the page it draws into from page point
# (x, y) on, while it takes the mouse's position as a point of that page: it draws its pointer,
# and looks for what lies under it, x and y pixels up-left of where the mouse is. The web page
# adds x and y pixels of the picture to a finger's position, so that the program's pointer lands
# under the finger. The mouse's position is passed on as it is: a mouse player aims with the
# program's own pointer.
#
# The same file serves the source tree, where the Velkaran:: names are aliases of its own
# targets, and the installed kit, where they are imported. Whichever includes it says where the
# browser host's scripts (VELKARAN_BROWSER_HOST_DIR) and the page's files (VELKARAN_PAGE_DIR) are.

# Where an install puts things, relative to the prefix, as Debian lays out its games: programs
# in games/, each program's data in share/games/<program>/. A project may set its own first.
if(NOT DEFINED VELKARAN_INSTALL_GAMESDIR)
  set(VELKARAN_INSTALL_GAMESDIR games)
endif()
if(NOT DEFINED VELKARAN_INSTALL_DATADIR)
  set(VELKARAN_INSTALL_DATADIR share/games)
endif()

function(velkaran_add_dos_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DATA_FILE;DATA_VARIABLE" "")
  velkaran_write_program_info(${target} "${arg_DATA_FILE}" "${arg_DATA_VARIABLE}")
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS} ${CMAKE_CURRENT_BINARY_DIR}/${target}_program_info.cpp
                           $<TARGET_OBJECTS:Velkaran::host_entry>)
  target_compile_definitions(${target} PRIVATE main=dos_program_main)
  target_link_libraries(${target} PRIVATE Velkaran::platform)
  if(TARGET Velkaran::host_window)
    target_link_libraries(${target} PRIVATE Velkaran::host_window)
  endif()
  if(EMSCRIPTEN)
    # One program for the page and for node: the page hands it the archive and its options,
    # node (tests, benchmarks) gives it the host's files (node_files.js). The waits sleep
    # through the browser (ASYNCIFY); exit() runs the atexit handlers and tells the page.
    # The optimizer would merge every function that has one caller into it, making the
    # functions that are on the stack through every sleep (main, the program's main) huge:
    # each wake re-enters them, the browser soon compiles them again optimised, and that
    # compile takes a fifth of a second of CPU. Only small ones are merged.
    target_link_libraries(${target} PRIVATE Velkaran::host_browser)
    target_link_options(${target} PRIVATE
      -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=200
      -sASYNCIFY -sASYNCIFY_IMPORTS=velkaran_page_sleep -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB
      -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=FS,lengthBytesUTF8,stringToUTF8,UTF8ToString -sENVIRONMENT=web,node -lnodefs.js
      "--pre-js=${VELKARAN_BROWSER_HOST_DIR}/node_files.js" "--js-library=${VELKARAN_BROWSER_HOST_DIR}/browser_host.js")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VELKARAN_BROWSER_HOST_DIR}/node_files.js
                                                                ${VELKARAN_BROWSER_HOST_DIR}/browser_host.js)
  endif()
endfunction()

function(velkaran_add_web_page target)
  if(NOT EMSCRIPTEN)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PAGE;TITLE;ARCHIVE;TOUCH_OFFSET" "")
  if(NOT arg_PAGE)
    set(arg_PAGE ${target}.html)
  endif()
  if(NOT arg_TITLE)
    set(arg_TITLE ${target})
  endif()
  set(site ${PROJECT_BINARY_DIR}/site)

  # The page's script and style, once for every page of the site.
  if(NOT TARGET velkaran_page_files)
    set(files "")
    foreach(file page.js page.css)
      add_custom_command(OUTPUT ${site}/${file}
                         COMMAND ${CMAKE_COMMAND} -E copy ${VELKARAN_PAGE_DIR}/${file} ${site}/${file}
                         DEPENDS ${VELKARAN_PAGE_DIR}/${file} VERBATIM)
      list(APPEND files ${site}/${file})
    endforeach()
    add_custom_target(velkaran_page_files ALL DEPENDS ${files})
  endif()

  # The page itself names the program and its archive; page.js does the rest.
  set(files ${site}/${arg_PAGE} ${site}/${target}.js ${site}/${target}.wasm)
  set(archive_name "")
  if(arg_ARCHIVE)
    get_filename_component(archive_name ${arg_ARCHIVE} NAME)
    add_custom_command(OUTPUT ${site}/${archive_name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${arg_ARCHIVE} ${site}/${archive_name}
                       DEPENDS ${arg_ARCHIVE} VERBATIM)
    list(APPEND files ${site}/${archive_name})
  endif()
  velkaran_page_text(program "${target}")
  velkaran_page_text(title "${arg_TITLE}")
  velkaran_page_text(archive "${archive_name}")
  velkaran_page_text(touch_offset "${arg_TOUCH_OFFSET}")
  configure_file(${VELKARAN_PAGE_DIR}/page.html.in ${site}/${arg_PAGE} @ONLY)
  add_custom_command(OUTPUT ${site}/${target}.js ${site}/${target}.wasm
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${site}/${target}.js
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:${target}>/${target}.wasm ${site}/${target}.wasm
                     DEPENDS ${target} VERBATIM)
  add_custom_target(${target}_page ALL DEPENDS ${files})
  add_dependencies(${target}_page velkaran_page_files)
endfunction()

# `text` as text of a page, its markup characters escaped, in the variable `out`.
function(velkaran_page_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The program's pc::program_info: the project's version, its data file and where an install
# puts the program and that file.
function(velkaran_write_program_info target data_file data_variable)
  set(data_dir "")
  if(data_file)
    set(data_dir ${VELKARAN_INSTALL_DATADIR}/${target})
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_program_info.cpp
       CONTENT [[// Written by the build (cmake/VelkaranProgram.cmake) for @target@.
#include "platform/host/program_info.h"

const pc::ProgramInfo pc::program_info = {
    "@PROJECT_VERSION@",
    "@data_file@",
    "@data_variable@",
    "@VELKARAN_INSTALL_GAMESDIR@",
    "@data_dir@",
};
]]
       @ONLY)
endfunction()
