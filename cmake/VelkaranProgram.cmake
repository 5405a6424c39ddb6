# velkaran_add_dos_program(target source...)
#
# An executable of a DOS program: its own main runs inside the model of the PC, with the host
# chosen by the host options (a window, or --headless). The host entry takes the place of main
# and of time() through the linker's symbol wrapping; see platform/host_entry.cpp.
function(velkaran_add_dos_program target)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:velkaran_host_entry>)
  target_link_libraries(${target} PRIVATE velkaran_platform)
  if(TARGET velkaran_host_window)
    target_link_libraries(${target} PRIVATE velkaran_host_window)
  endif()
  target_link_options(${target} PRIVATE -Wl,--wrap=main -Wl,--wrap=time)
endfunction()
