# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX threads flavour, which
# std::thread and std::mutex need).
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (TICKLANE_MINGW_TRIPLE x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${TICKLANE_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${TICKLANE_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${TICKLANE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and from the third-party prefix that the
# Windows build makes for itself; programs run during the build are the build machine's own.
set (TICKLANE_THIRD_PARTY_PREFIX "" CACHE PATH "Where the Windows build's third-party libraries are installed")
# CMake's compiler checks read this file again in the same process, and its environment is the
# process's: they must see the prefix too, or they would point pkg-config elsewhere.
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TICKLANE_THIRD_PARTY_PREFIX)
set (CMAKE_FIND_ROOT_PATH /usr/${TICKLANE_MINGW_TRIPLE} ${TICKLANE_THIRD_PARTY_PREFIX})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# JUCE's CMake package is the build machine's: it describes module sources, not binaries.
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config must see only the Windows libraries, never the build machine's.
if (TICKLANE_THIRD_PARTY_PREFIX)
    set (ENV{PKG_CONFIG_LIBDIR} "${TICKLANE_THIRD_PARTY_PREFIX}/lib/pkgconfig:/usr/${TICKLANE_MINGW_TRIPLE}/lib/pkgconfig")
else()
    set (ENV{PKG_CONFIG_LIBDIR} "/usr/${TICKLANE_MINGW_TRIPLE}/lib/pkgconfig")
endif()
set (ENV{PKG_CONFIG_PATH} "")
set (ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Wine runs what the tests build.
set (CMAKE_CROSSCOMPILING_EMULATOR wine)
