# The development kit: what a DOS program of one's own builds against outside this tree. The
# graphics library, the mouse module, the model of the PC with its hosts (static libraries and
# the entry object), the headers a program may include under include/velkaran/, and a CMake
# package (find_package(Velkaran)) with the Velkaran:: targets and velkaran_add_dos_program.
# Everything goes into the install component "dev".
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The headers a program may include: the graphics library, the mouse module and the DOS side of
# the platform. None of them reaches the model's classes or SDL.
set(VELKARAN_KIT_HEADERS
  modex/modex.h modex/xmain.h modex/xbmtools.h modex/XPBITMAP.h modex/XPAL.h modex/XTEXT.h
  modex/vgafonts.h modex/XRECT.h modex/XPOINT.h modex/XLINE.h
  mouse/XMOUSE.h
  platform/dos.h)

set(VELKARAN_KIT_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/velkaran)
set(VELKARAN_KIT_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velkaran)
set(VELKARAN_KIT_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velkaran-dev)

# Called once every target exists.
function(velkaran_install_kit)
  set(targets velkaran_platform velkaran_modex velkaran_mouse velkaran_host_entry)
  if(TARGET velkaran_host_window)
    list(APPEND targets velkaran_host_window)
  endif()
  foreach(target ${targets})
    string(REGEX REPLACE "^velkaran_" "" name ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  endforeach()
  # The headers use C++17 (inline variables); a program gets the standard with the targets.
  target_compile_features(velkaran_platform PUBLIC cxx_std_17)

  install(TARGETS ${targets} EXPORT VelkaranTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
          OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/velkaran COMPONENT dev
          INCLUDES DESTINATION ${VELKARAN_KIT_INCLUDEDIR})
  # program_info.h is not for programs: it declares the table that velkaran_add_dos_program
  # writes for each of them.
  foreach(header ${VELKARAN_KIT_HEADERS} platform/program_info.h)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION ${VELKARAN_KIT_INCLUDEDIR}/${folder} COMPONENT dev)
  endforeach()

  install(EXPORT VelkaranTargets NAMESPACE Velkaran:: DESTINATION ${VELKARAN_KIT_CMAKEDIR} COMPONENT dev)
  set(VELKARAN_KIT_WINDOW OFF)
  if(TARGET velkaran_host_window)
    set(VELKARAN_KIT_WINDOW ON)
  endif()
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VelkaranConfig.cmake.in
                                ${CMAKE_BINARY_DIR}/kit/VelkaranConfig.cmake
                                INSTALL_DESTINATION ${VELKARAN_KIT_CMAKEDIR})
  set(package_files ${CMAKE_BINARY_DIR}/kit/VelkaranConfig.cmake ${CMAKE_SOURCE_DIR}/cmake/VelkaranProgram.cmake)
  if(PROJECT_VERSION)
    write_basic_package_version_file(${CMAKE_BINARY_DIR}/kit/VelkaranConfigVersion.cmake
                                     VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
    list(APPEND package_files ${CMAKE_BINARY_DIR}/kit/VelkaranConfigVersion.cmake)
  endif()
  install(FILES ${package_files} DESTINATION ${VELKARAN_KIT_CMAKEDIR} COMPONENT dev)

  # The reference and the starter program, to be copied into a folder of one's own.
  install(FILES ${CMAKE_SOURCE_DIR}/docs/library.md DESTINATION ${VELKARAN_KIT_DOCDIR} COMPONENT dev)
  install(FILES ${CMAKE_SOURCE_DIR}/examples/starter/CMakeLists.txt ${CMAKE_SOURCE_DIR}/examples/starter/README.md
                ${CMAKE_SOURCE_DIR}/examples/starter/starter.cpp
          DESTINATION ${VELKARAN_KIT_DOCDIR}/examples/starter COMPONENT dev)
endfunction()
