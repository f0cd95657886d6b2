# tavo_windows_resources(TARGET NAME name DESCRIPTION text [ICON file]): on Windows, builds
# into TARGET the resources of the program NAME.exe from app/windows/: the manifest (long
# paths, UTF-8 as the active code page), the version shown in its properties and, when given,
# the icon that Explorer and the task bar show for it. Elsewhere it does nothing.
function(tavo_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(TAVO_RC "" "NAME;DESCRIPTION;ICON" "" ${ARGN})
  set(TAVO_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  string(REPLACE "." "," TAVO_RC_VERSION_COMMAS "${TAVO_RC_VERSION}")
  set(icon_file "${TAVO_RC_ICON}")
  if(icon_file)
    set(TAVO_RC_ICON "1 ICON \"${icon_file}\"")
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(TAVO_RC_MANIFEST "${folder}/${TAVO_RC_NAME}.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/app/windows/program.manifest.in" "${TAVO_RC_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/app/windows/program.rc.in" "${folder}/${TAVO_RC_NAME}.rc" @ONLY)
  target_sources(${target} PRIVATE "${folder}/${TAVO_RC_NAME}.rc")
  # windres sees neither the manifest nor the icon as inputs of its own.
  set_property(SOURCE "${folder}/${TAVO_RC_NAME}.rc" TARGET_DIRECTORY ${target} APPEND PROPERTY
               OBJECT_DEPENDS "${TAVO_RC_MANIFEST}" ${icon_file})
endfunction()
