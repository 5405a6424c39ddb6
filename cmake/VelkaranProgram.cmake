# velkaran_add_dos_program(target source...)
#
# An executable of a DOS program: its own main runs inside the model of the PC, with the host
# chosen by the host options (a window, or --headless). The program's sources are compiled with
# main renamed to dos_program_main (so a program's main must take argc and argv, and return its
# status), and the host entry supplies the executable's main and the program's time(), rand()
# and srand(); see platform/host_entry.cpp.
function(velkaran_add_dos_program target)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:velkaran_host_entry>)
  target_compile_definitions(${target} PRIVATE main=dos_program_main)
  target_link_libraries(${target} PRIVATE velkaran_platform)
  if(TARGET velkaran_host_window)
    target_link_libraries(${target} PRIVATE velkaran_host_window)
  endif()
  if(EMSCRIPTEN)
    # One program for the page and for node: the page hands it the archive and its options,
    # node (tests, benchmarks) gives it the host's files (web/node_files.js). The waits sleep
    # through the browser (ASYNCIFY); exit() runs the atexit handlers and tells the page.
    target_link_libraries(${target} PRIVATE velkaran_host_browser)
    target_link_options(${target} PRIVATE
      -sASYNCIFY -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB
      -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=FS,lengthBytesUTF8,stringToUTF8,UTF8ToString -sENVIRONMENT=web,node -lnodefs.js
      "--pre-js=${CMAKE_SOURCE_DIR}/web/node_files.js")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node_files.js)
  endif()
endfunction()
