# tavo_qt_tests_for_windows(): for every program of the calling folder, when built for Windows
# against the static Qt: links in Qt's offscreen platform, on which the Qt tests run (a static
# Qt links only its Windows platform by itself), and the manifest of the programs. Under Wine each test program also gets, in
# QT_QPA_FONTDIR, a folder of the build machine's fonts that the windows ask for, the only
# folder the offscreen platform's font database reads on Windows.
function(tavo_qt_tests_for_windows)
  if(NOT WIN32 OR NOT TARGET Qt6::QOffscreenIntegrationPlugin)
    return()
  endif()
  set(fonts "${CMAKE_BINARY_DIR}/qt-fonts")
  if(CMAKE_CROSSCOMPILING AND NOT EXISTS "${fonts}")
    file(GLOB files /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf
                    /usr/share/fonts/truetype/freefont/*.ttf /usr/share/fonts/opentype/unifont/unifont.otf)
    file(MAKE_DIRECTORY "${fonts}")
    foreach(file IN LISTS files)
      get_filename_component(name "${file}" NAME)
      file(CREATE_LINK "${file}" "${fonts}/${name}" SYMBOLIC)
    endforeach()
  endif()
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    # The programs' own manifest, so that the tests run as the programs do: UTF-8 as the
    # active code page (what Qt's 8-bit calls, QFile::decodeName among them, then read).
    tavo_windows_resources(${target} NAME ${target} DESCRIPTION "A test of TAVO Unit Editor")
    if(CMAKE_CROSSCOMPILING_EMULATOR)
      # Wine's drive Z: is the build machine's root folder.
      set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
                   env "QT_QPA_FONTDIR=Z:${fonts}" ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
  endforeach()
endfunction()
