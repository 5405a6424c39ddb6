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
# velkaran_add_web_page(target [PAGE file] [TITLE text] [SHORT_NAME text] [ARCHIVE file]
#                       [ICONS size:file...] [TOUCH_OFFSET "x y"])
#
# In a WebAssembly build, the web page of a DOS program: PAGE (target.html unless given) in the
# site folder, PROJECT_BINARY_DIR/site, with the page's scripts and style, the program's .js and
# .wasm files and the ARCHIVE it loads into its current folder, each also packed with gzip (the
# page fetches the packed ones), and a web app manifest that makes the page an app of its own:
# TITLE names it (the target unless given), SHORT_NAME under its icon on a phone (TITLE unless
# given). ICONS are the program's icons, square PNGs of the sizes given, at least 192 and 512
# pixels (what a phone installs from); without them the page gets icons drawn from the target's
# name. The site also gets a service worker, which keeps every page's files after one visit so
# that they start with no network, and favicon.ico, from the icons of 48 pixels or less of the
# site's first page. Serve the folder over HTTP and open the page; the worker needs the page
# served over HTTPS, or from 127.0.0.1 or localhost. A native build has no pages: there it does
# nothing, so a project can ask for its page on every build.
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
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PAGE;TITLE;SHORT_NAME;ARCHIVE;TOUCH_OFFSET" "ICONS")
  if(NOT arg_PAGE)
    set(arg_PAGE ${target}.html)
  endif()
  if(NOT arg_TITLE)
    set(arg_TITLE ${target})
  endif()
  if(NOT arg_SHORT_NAME)
    set(arg_SHORT_NAME ${arg_TITLE})
  endif()
  set(site ${PROJECT_BINARY_DIR}/site)
  # The build's writer of the site's files runs under node, which the compiler itself needs.
  find_program(VELKARAN_NODE NAMES node nodejs REQUIRED)
  set(writer ${VELKARAN_PAGE_DIR}/page_files.js)

  # What the pages of the site share: their scripts and style, and the service worker and the
  # favicon, written once every page's files are (the pages list them in velkaran_site's
  # properties, read when the build is generated).
  if(NOT TARGET velkaran_site)
    set(files "")
    foreach(file page.js page.css loader.js)
      add_custom_command(OUTPUT ${site}/${file}
                         COMMAND ${CMAKE_COMMAND} -E copy ${VELKARAN_PAGE_DIR}/${file} ${site}/${file}
                         DEPENDS ${VELKARAN_PAGE_DIR}/${file} VERBATIM)
      list(APPEND files ${site}/${file})
    endforeach()
    add_custom_target(velkaran_page_files ALL DEPENDS ${files})
    set(version "${PROJECT_VERSION}")
    if(NOT version)
      set(version 0)
    endif()
    set(listed "$<TARGET_PROPERTY:velkaran_site,VELKARAN_SITE_FILES>")
    add_custom_command(OUTPUT ${site}/service-worker.js ${site}/favicon.ico
                       COMMAND ${VELKARAN_NODE} ${writer} site --site=${site} --name=${PROJECT_NAME} --version=${version}
                               --worker=${VELKARAN_PAGE_DIR}/service_worker.js
                               "$<TARGET_PROPERTY:velkaran_site,VELKARAN_FAVICON>" page.js page.css loader.js
                               favicon.ico "${listed}"
                       DEPENDS ${writer} ${VELKARAN_PAGE_DIR}/service_worker.js ${files}
                               "$<TARGET_PROPERTY:velkaran_site,VELKARAN_SITE_DEPENDS>"
                       COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(velkaran_site ALL DEPENDS ${site}/service-worker.js ${site}/favicon.ico)
    add_dependencies(velkaran_site velkaran_page_files)
    set(first_page ON)
  endif()

  # The icons: the program's, or drawn for it at a favicon's sizes, an iPhone's home screen's and
  # the two a manifest needs for installing.
  if(NOT arg_ICONS)
    set(arg_ICONS 16 32 180 192 512)
  endif()
  set(icon_options "")
  set(icon_names "")
  set(icon_depends "")
  set(favicon "")
  foreach(icon ${arg_ICONS})
    if(NOT icon MATCHES "^([0-9]+)(:(.+))?$")
      message(FATAL_ERROR "velkaran_add_web_page(${target}): the icon '${icon}' is not size:file")
    endif()
    set(size ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_3)
      list(APPEND icon_depends ${CMAKE_MATCH_3})
    endif()
    list(APPEND icon_options --icon=${icon})
    list(APPEND icon_names ${target}-icon-${size}.png)
    if(size LESS_EQUAL 48)
      list(APPEND favicon --favicon=${site}/${target}-icon-${size}.png)
    endif()
  endforeach()

  # The page, its manifest and icons, and the program and archive it fetches (page_files.js).
  string(REGEX REPLACE "\\.html?$" "" base ${arg_PAGE})
  set(names ${arg_PAGE} ${base}.webmanifest ${icon_names} ${target}.js ${target}.js.gz ${target}.wasm ${target}.wasm.gz)
  set(archive_option "")
  if(arg_ARCHIVE)
    get_filename_component(archive_name ${arg_ARCHIVE} NAME)
    list(APPEND names ${archive_name} ${archive_name}.gz)
    set(archive_option --archive=${arg_ARCHIVE})
  endif()
  set(touch_option "")
  if(arg_TOUCH_OFFSET)
    set(touch_option "--touch-offset=${arg_TOUCH_OFFSET}")
  endif()
  list(TRANSFORM names PREPEND ${site}/ OUTPUT_VARIABLE files)
  add_custom_command(OUTPUT ${files}
                     COMMAND ${VELKARAN_NODE} ${writer} page --site=${site} --template=${VELKARAN_PAGE_DIR}/page.html.in
                             --page=${arg_PAGE} --title=${arg_TITLE} --short-name=${arg_SHORT_NAME} --program=${target}
                             --program-dir=$<TARGET_FILE_DIR:${target}> ${archive_option} ${icon_options} ${touch_option}
                     DEPENDS ${target} ${writer} ${VELKARAN_PAGE_DIR}/page.html.in ${arg_ARCHIVE} ${icon_depends}
                     VERBATIM)
  add_custom_target(${target}_page ALL DEPENDS ${files})
  add_dependencies(${target}_page velkaran_page_files)
  set_property(TARGET velkaran_site APPEND PROPERTY VELKARAN_SITE_FILES ${names})
  set_property(TARGET velkaran_site APPEND PROPERTY VELKARAN_SITE_DEPENDS ${files})
  if(first_page)
    set_property(TARGET velkaran_site PROPERTY VELKARAN_FAVICON ${favicon})
  endif()
  add_dependencies(velkaran_site ${target}_page)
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
