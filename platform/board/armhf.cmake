# CMake toolchain of the board build: ARM Cortex-A7, armhf (hard-float EABI), Debian's
# arm-linux-gnueabihf cross compilers, the armhf libraries unpacked by platform/board/sysroot into
# PTZ_BOARD_SYSROOT (its tree in root/). Programs of the build run here under qemu-arm (platform/board/qemu-run);
# generators (soapcpp2, the font maker) stay programs of this machine.
#   cmake -S . -B build-board -DCMAKE_TOOLCHAIN_FILE=platform/board/armhf.cmake -DPTZ_BOARD_SYSROOT=DIR
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PTZ_BOARD_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${PTZ_BOARD_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PTZ_BOARD_TRIPLET}-g++)

if(NOT PTZ_BOARD_SYSROOT)
  message(FATAL_ERROR "PTZ_BOARD_SYSROOT: the folder of the armhf libraries (platform/board/sysroot)")
endif()
# try_compile projects read this file again and need the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PTZ_BOARD_SYSROOT)

# The C library, its headers and start files are the cross toolchain's; every other library and header
# comes from the sysroot's multiarch folders.
set(PTZ_BOARD_ROOT ${PTZ_BOARD_SYSROOT}/root)
set(PTZ_BOARD_LIBDIRS ${PTZ_BOARD_ROOT}/usr/lib/${PTZ_BOARD_TRIPLET} ${PTZ_BOARD_ROOT}/lib/${PTZ_BOARD_TRIPLET})
set(PTZ_BOARD_INCLUDES "-isystem ${PTZ_BOARD_ROOT}/usr/include/${PTZ_BOARD_TRIPLET} -isystem ${PTZ_BOARD_ROOT}/usr/include")
set(PTZ_BOARD_LINK "")
foreach(dir ${PTZ_BOARD_LIBDIRS})
  string(APPEND PTZ_BOARD_LINK " -L${dir} -Wl,-rpath-link,${dir}")
endforeach()
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-a7 ${PTZ_BOARD_INCLUDES}")
# -Wno-psabi: GCC notes at every vector of small records that GCC 7.1 changed how ARM passes them;
# everything here is built by one compiler, so the note says nothing about this build.
set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-a7 -Wno-psabi ${PTZ_BOARD_INCLUDES}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${PTZ_BOARD_LINK}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${PTZ_BOARD_LINK}")

set(CMAKE_FIND_ROOT_PATH ${PTZ_BOARD_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${PTZ_BOARD_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${PTZ_BOARD_ROOT}/usr/lib/${PTZ_BOARD_TRIPLET}/pkgconfig:${PTZ_BOARD_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PTZ_BOARD_ROOT})

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run ${PTZ_BOARD_SYSROOT})
