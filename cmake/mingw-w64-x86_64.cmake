# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, which
# the C++ standard library's threads need). The programs link statically, so a built .exe
# runs on Windows, or under Wine, without any DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries, headers and packages come from the mingw-w64 root only; programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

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
