# The phone's processor, an ARM926EJ-S: ARMv5TE, little endian, no floating point unit, no divide instruction.
# Usable on its own:  cmake -S . -B build-phone -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/phone/toolchain.cmake
# builds the phone images alone into build-phone/arm-elf/ (Debian's gcc-arm-none-eabi and libnewlib-arm-none-eabi).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
# There is no program to link before the images themselves: the compilers are tried on a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(PHONE_IMAGES ON)

# A project's build of its phone images alone finds the kit this file came with (installed, the file lies in the
# package's folder), with no prefix to give.
if(NOT DEFINED PhoneFrame_DIR AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/../PhoneFrameConfig.cmake)
  get_filename_component(kit_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  set(PhoneFrame_DIR ${kit_dir} CACHE PATH "The PhoneFrame package the phone's toolchain file belongs to")
endif()

# The body in Thumb for its size; the few routines that must be ARM say so themselves. The compiler's helpers
# (libgcc) and the C library (newlib) come from the same Thumb, no-FPU variant.
set(phone_cpu "-mcpu=arm926ej-s -mthumb -mfloat-abi=soft")
# Freestanding C++: no exceptions, no run-time types, no guards or exit-time destructors for statics, since no run
# time stands behind the image; one section per function and object so the link keeps only what is called.
set(phone_cxx "-ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit")
set(phone_sections "-ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${phone_cpu} ${phone_sections} -ffreestanding")
set(CMAKE_CXX_FLAGS_INIT "${phone_cpu} ${phone_sections} ${phone_cxx}")
set(CMAKE_ASM_FLAGS_INIT "${phone_cpu}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
