# Debian's cross compilers for 64-bit ARM, with the arm64 libraries taken from
# a sysroot of unpacked packages (tools/test-arm64.sh makes it). The compilers
# bring their own C and C++ runtime; the sysroot adds SDL, its mixer and
# fonts, GoogleTest, and everything those load at run time.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Handed on to the projects CMake makes to probe the compiler.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GLIDERBEAT_ARM64_SYSROOT)
if(NOT GLIDERBEAT_ARM64_SYSROOT)
  message(FATAL_ERROR "Set GLIDERBEAT_ARM64_SYSROOT to the unpacked arm64 packages")
endif()
set(sysroot ${GLIDERBEAT_ARM64_SYSROOT})
set(multiarch aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH ${sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The sources include <SDL/SDL.h>, so the sysroot's include folder is searched
# as well as the folders pkg-config names.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${sysroot}/usr/include -isystem ${sysroot}/usr/include/${multiarch}")
# libpulse finds its private library through its run path, which the linker
# does not follow into the sysroot.
set(libraries "${sysroot}/usr/lib/${multiarch}:${sysroot}/lib/${multiarch}:${sysroot}/usr/lib/${multiarch}/pulseaudio")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${sysroot}/usr/lib/${multiarch} -Wl,-rpath-link,${libraries}")

set(ENV{PKG_CONFIG_SYSROOT_DIR} ${sysroot})
set(ENV{PKG_CONFIG_LIBDIR} "${sysroot}/usr/lib/${multiarch}/pkgconfig:${sysroot}/usr/share/pkgconfig")

# Tests, and the programs the tests start, run through the emulator with the
# sysroot as the root for the arm64 loader and libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${sysroot})
