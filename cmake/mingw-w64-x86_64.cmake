# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The programs link statically, so
# a built .exe runs on Windows, or under Wine, without any DLL beside it.
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake")

# CLI11 and nlohmann-json are header-only, so Debian's copies serve this compiler too. Their
# package files name /usr/include, which would put the build machine's C library before
# mingw-w64's; a folder of the build's own links holds just these two packages, and their
# package files, reached through it, name its include folder instead.
get_property(_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _in_try_compile)
  set(_header_only "${CMAKE_BINARY_DIR}/header-only")
  foreach(_entry include/CLI include/nlohmann share/cmake/CLI11 share/cmake/nlohmann_json)
    if(NOT EXISTS "${_header_only}/${_entry}")
      get_filename_component(_parent "${_header_only}/${_entry}" DIRECTORY)
      file(MAKE_DIRECTORY "${_parent}")
      file(CREATE_LINK "/usr/${_entry}" "${_header_only}/${_entry}" SYMBOLIC)
    endif()
  endforeach()
  set(CLI11_DIR "${_header_only}/share/cmake/CLI11")
  set(nlohmann_json_DIR "${_header_only}/share/cmake/nlohmann_json")
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Built programs (the tests, and test discovery) run under Wine, in a prefix of the build
# folder's own, quiet and without a display.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wine")

# Qt for Windows, as scripts/build-qt-windows builds and installs it: its packages are found
# in its prefix, a search root beside mingw-w64's, and its tools (moc, rcc, uic) are the build
# machine's of the same version.
set(TAVO_QT_WINDOWS_PREFIX "$ENV{HOME}/.cache/tavo-qt-windows/prefix"
    CACHE PATH "The Qt for Windows that the editor and its tests link with")
list(PREPEND CMAKE_FIND_ROOT_PATH "${TAVO_QT_WINDOWS_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${TAVO_QT_WINDOWS_PREFIX}")
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
