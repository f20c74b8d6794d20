# PHONE_IMAGES_FROM names another build folder of this project whose phone images (arm-elf/, and the probes in
# sub/arm/) this build takes instead of making its own: the phone's images come out the same whatever the desk's
# build is, so the test command's sanitized build takes the plain build's rather than compiling them again.
set(PHONE_IMAGES_FROM "" CACHE PATH "A build folder of this project whose phone images this build takes")
if(NOT PHONE_IMAGES_FROM OR PHONE_IMAGES)
  return()
endif()
if(NOT IS_DIRECTORY ${PHONE_IMAGES_FROM}/arm-elf OR NOT IS_DIRECTORY ${PHONE_IMAGES_FROM}/sub/arm/probes)
  message(FATAL_ERROR "PHONE_IMAGES_FROM: ${PHONE_IMAGES_FROM} holds no phone images (arm-elf/ and sub/arm/probes/): "
                      "build that folder first")
endif()
find_program(PHONE_CXX arm-none-eabi-g++ REQUIRED)
# The kit's functions then add no phone build of their own.
define_property(GLOBAL PROPERTY PHONEFRAME_PHONE_BUILD BRIEF_DOCS "the phone's nested build" FULL_DOCS "-")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sub)
add_custom_target(phone_images ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/arm-elf ${CMAKE_BINARY_DIR}/sub/arm
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${PHONE_IMAGES_FROM}/arm-elf ${CMAKE_BINARY_DIR}/arm-elf
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${PHONE_IMAGES_FROM}/sub/arm ${CMAKE_BINARY_DIR}/sub/arm
  VERBATIM)
