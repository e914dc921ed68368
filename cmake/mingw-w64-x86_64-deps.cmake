# Cross-compiles the Windows libraries of scripts/windows-deps.sh (and the
# programs that link them) with Debian's mingw-w64 GCC, POSIX thread model
# (std::thread and Qt need it). The compilers are named by full path, so the
# system's default (win32 thread) alternative is never picked up.
# Unlike mingw-w64-x86_64.cmake it links the C++ runtime as DLLs: Qt and the
# program must share one libstdc++.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMSO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER /usr/bin/${TAMSO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${TAMSO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${TAMSO_MINGW_TRIPLET}-windres)
set(CMAKE_AR /usr/bin/${TAMSO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${TAMSO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Appended, so that -DCMAKE_FIND_ROOT_PATH=<dependency prefix> adds to it.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TAMSO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
