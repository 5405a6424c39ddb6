# velkaran_add_dos_program(target source...)
#
# An executable of a DOS program: its own main runs inside the model of the PC, with the host
# chosen by the host options (a window, or --headless). The host entry takes the place of main
# and of time() through the linker's symbol wrapping; see platform/host_entry.cpp. The program
# links the graphics library (Velkaran::modex) or the mouse module (Velkaran::mouse) itself.
#
# The same file serves the source tree, where the Velkaran:: names are aliases of its own
# targets, and the installed kit, where they are imported.
function(velkaran_add_dos_program target)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:Velkaran::host_entry>)
  target_link_libraries(${target} PRIVATE Velkaran::platform)
  if(TARGET Velkaran::host_window)
    target_link_libraries(${target} PRIVATE Velkaran::host_window)
  endif()
  target_link_options(${target} PRIVATE -Wl,--wrap=main -Wl,--wrap=time)
endfunction()
