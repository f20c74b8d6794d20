# The tests of the phone images, which the nested build of cmake/ResidentApplication.cmake makes into
# build/arm-elf/ beside the desk's. Without the phone's compiler the desk build goes on alone.
if(NOT PHONE_CXX)
  return()
endif()
set(PHONE_ELF_DIR ${CMAKE_BINARY_DIR}/arm-elf)
set(PHONE_PROBE_DIR ${CMAKE_BINARY_DIR}/sub/arm/probes)

# Every image is read back: ARM, relocatable by the loader alone, complete, entered at main.
add_test(NAME phone_images_check COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/phone_image_check.py ${PHONE_ELF_DIR})
# The README's table of their sizes is theirs.
add_test(NAME readme_sizes COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/readme_sizes.py ${CMAKE_SOURCE_DIR}/README.md
                                   ${PHONE_ELF_DIR})
add_test(NAME phone_images_check_faults
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/phone_image_check_test.py ${PHONE_ELF_DIR}/Tamsel.elf)

# The door and the last procedure on an emulated ARM926, with a probe image of the nested build.
add_subdirectory(${CMAKE_SOURCE_DIR}/frame/tests/door ${CMAKE_BINARY_DIR}/sub/door_arm)
