# Cross build for aarch64 Linux with Debian's cross compiler and multiarch :arm64 libraries;
# what must run the target's binaries at build or test time runs through qemu-aarch64.
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)
set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set (CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set (PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the target")
# The target's programs run on the multiarch C library (libc6:arm64) with its own loader. The cross
# compiler's older copy under /usr/aarch64-linux-gnu must not be mixed with it: that loader with
# the newer libc.so spins for ever during start-up.
set (CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
