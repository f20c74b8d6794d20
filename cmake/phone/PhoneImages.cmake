# The phone images beside the desk's: a nested build with the phone's toolchain, run by every build of this one,
# into build/arm-elf/ (the example into build/example/arm-elf/). Without the toolchain the desk build goes on alone.
find_program(PHONE_CXX arm-none-eabi-g++)
if(NOT PHONE_CXX)
  message(NOTICE "Phone images left out: no arm-none-eabi-g++. Install Debian's gcc-arm-none-eabi, "
                 "binutils-arm-none-eabi, libnewlib-arm-none-eabi and libstdc++-arm-none-eabi-dev "
                 "(tools/install-packages.sh does) and configure again to build them into build/arm-elf/.")
  return()
endif()

set(PHONE_ELF_DIR ${CMAKE_BINARY_DIR}/arm-elf)
set(PHONE_EXAMPLE_ELF_DIR ${CMAKE_BINARY_DIR}/example/arm-elf)
set(PHONE_PROBE_DIR ${CMAKE_BINARY_DIR}/sub/arm/probes)
include(ExternalProject)
ExternalProject_Add(phone_images
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/sub/arm
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/phone/toolchain.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel -DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS}
             -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
             -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
             -DELF_DIR=${PHONE_ELF_DIR} -DEXAMPLE_ELF_DIR=${PHONE_EXAMPLE_ELF_DIR}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

# Every image, the example's too, is read back: ARM, relocatable by the loader alone, complete, entered at main.
add_test(NAME phone_images_check
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/phone_image_check.py ${PHONE_ELF_DIR} ${PHONE_EXAMPLE_ELF_DIR})
add_test(NAME phone_images_check_faults
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/phone_image_check_test.py ${PHONE_ELF_DIR}/Tamsel.elf)

# The door and the last procedure on an emulated ARM926, with a probe image of the nested build.
add_subdirectory(${CMAKE_SOURCE_DIR}/frame/tests/door ${CMAKE_BINARY_DIR}/sub/door_arm)
