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
endfunction()
