# tavo_windows_resources(TARGET NAME name DESCRIPTION text [ICON_THEME folder]): on Windows,
# builds into TARGET the resources of the program NAME.exe from app/windows/: the manifest
# (long paths, UTF-8 as the active code page), the version shown in its properties and, with
# ICON_THEME, the icon that Explorer, the task bar and the program's file types show for it.
# Elsewhere it does nothing.
#
# The icon is made at build time from the images of the program (TAVO_APP_ID.png) in the
# hicolor icon theme folder ICON_THEME: 16, 32 and 48 pixels as they are and 24 scaled down
# from 48 (ImageMagick), each in full colour with its alpha channel, and 256 as the PNG it is
# (icoutils' icotool puts them together). It is NAME.ico in the target's resources folder,
# where the Windows installer takes it as well. Without those two tools the program is built
# without an icon, with a warning.
function(tavo_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(TAVO_RC "" "NAME;DESCRIPTION;ICON_THEME" "" ${ARGN})
  set(TAVO_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  string(REPLACE "." "," TAVO_RC_VERSION_COMMAS "${TAVO_RC_VERSION}")
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(TAVO_RC_ICON "")
  set(icon_file "")
  if(TAVO_RC_ICON_THEME)
    find_program(TAVO_ICOTOOL icotool)
    # On Windows convert.exe is also the system's tool that converts FAT drives to NTFS.
    if(CMAKE_HOST_WIN32)
      find_program(TAVO_MAGICK magick)
    else()
      find_program(TAVO_MAGICK NAMES magick convert)
    endif()
    if(TAVO_ICOTOOL AND TAVO_MAGICK)
      set(icon_file "${folder}/${TAVO_RC_NAME}.ico")
      set(TAVO_RC_ICON "1 ICON \"${icon_file}\"")
      set(image "${TAVO_RC_ICON_THEME}/SIZExSIZE/apps/${TAVO_APP_ID}.png")
      foreach(size 16 32 48 256)
        string(REPLACE SIZE ${size} image_${size} "${image}")
      endforeach()
      add_custom_command(OUTPUT "${icon_file}"
        COMMAND "${TAVO_MAGICK}" "${image_48}" -filter box -resize 24x24 "png32:${folder}/${TAVO_RC_NAME}-24.png"
        COMMAND "${TAVO_ICOTOOL}" --create --output "${icon_file}" "${image_16}" "${folder}/${TAVO_RC_NAME}-24.png"
                "${image_32}" "${image_48}" --raw "${image_256}"
        DEPENDS "${image_16}" "${image_32}" "${image_48}" "${image_256}"
        COMMENT "Making the icon of ${TAVO_RC_NAME}.exe" VERBATIM)
      target_sources(${target} PRIVATE "${icon_file}")
    else()
      message(WARNING "${TAVO_RC_NAME}.exe is built without its icon: making it takes icotool "
                      "(icoutils) and ImageMagick.")
    endif()
  endif()
  set(TAVO_RC_MANIFEST "${folder}/${TAVO_RC_NAME}.manifest")
  configure_file("${PROJECT_SOURCE_DIR}/app/windows/program.manifest.in" "${TAVO_RC_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/app/windows/program.rc.in" "${folder}/${TAVO_RC_NAME}.rc" @ONLY)
  target_sources(${target} PRIVATE "${folder}/${TAVO_RC_NAME}.rc")
  # windres sees neither the manifest nor the icon as inputs of its own.
  set_property(SOURCE "${folder}/${TAVO_RC_NAME}.rc" TARGET_DIRECTORY ${target} APPEND PROPERTY
               OBJECT_DEPENDS "${TAVO_RC_MANIFEST}" ${icon_file})
endfunction()
