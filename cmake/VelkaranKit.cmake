# The development kit: what a DOS program of one's own builds against outside this tree. The
# graphics library, the mouse module, the model of the PC with its hosts (static libraries and
# the entry object), the headers a program may include under include/velkaran/, and a CMake
# package (find_package(Velkaran)) with the Velkaran:: targets, velkaran_add_dos_program and
# velkaran_add_web_page. Everything goes into the install component "dev".
#
# A native build makes the kit for this machine (window and headless hosts); the WebAssembly
# build (tools/web.sh) makes it for browsers: the browser host, its scripts and the page's files
# under share/velkaran/web/. Each kit serves builds of its own kind only (its version file tells
# a 32-bit kit from a 64-bit one).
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
set(VELKARAN_KIT_WEBDIR ${CMAKE_INSTALL_DATAROOTDIR}/velkaran/web)

# Called once every target exists.
function(velkaran_install_kit)
  set(targets velkaran_platform velkaran_modex velkaran_mouse velkaran_host_entry)
  if(TARGET velkaran_host_window)
    list(APPEND targets velkaran_host_window)
  endif()
  if(TARGET velkaran_host_browser)
    list(APPEND targets velkaran_host_browser)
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
  foreach(header ${VELKARAN_KIT_HEADERS} platform/host/program_info.h)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${CMAKE_SOURCE_DIR}/${header} DESTINATION ${VELKARAN_KIT_INCLUDEDIR}/${folder} COMPONENT dev)
  endforeach()

  # What the browser host links into each program, and the page around it.
  if(EMSCRIPTEN)
    install(FILES ${VELKARAN_BROWSER_HOST_DIR}/browser_host.js ${VELKARAN_BROWSER_HOST_DIR}/node_files.js
                  ${VELKARAN_PAGE_DIR}/page.html.in ${VELKARAN_PAGE_DIR}/page.js ${VELKARAN_PAGE_DIR}/page.css
                  ${VELKARAN_PAGE_DIR}/loader.js ${VELKARAN_PAGE_DIR}/page_files.js ${VELKARAN_PAGE_DIR}/service_worker.js
            DESTINATION ${VELKARAN_KIT_WEBDIR} COMPONENT dev)
  endif()

  install(EXPORT VelkaranTargets NAMESPACE Velkaran:: DESTINATION ${VELKARAN_KIT_CMAKEDIR} COMPONENT dev)
  set(VELKARAN_KIT_WINDOW OFF)
  if(TARGET velkaran_host_window)
    set(VELKARAN_KIT_WINDOW ON)
  endif()
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VelkaranConfig.cmake.in
                                ${CMAKE_BINARY_DIR}/kit/VelkaranConfig.cmake
                                INSTALL_DESTINATION ${VELKARAN_KIT_CMAKEDIR}
                                PATH_VARS VELKARAN_KIT_WEBDIR)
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
