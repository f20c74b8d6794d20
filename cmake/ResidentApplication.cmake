# Resident applications, each built twice from the same sources: for the desk a shared object that phonesim runs,
# <build>/elf/NAME.elf, and for the phone an ARM image, <build>/arm-elf/NAME.elf, by a nested build with the phone's
# toolchain that every `cmake --build` runs.
#   add_resident_application(NAME SOURCES ... [LIBS ...])
# The frame's target and the kit's files are named by whoever includes this: PHONEFRAME_FRAME_TARGET, and
# PHONEFRAME_KIT_DIR (phone/toolchain.cmake, phone/image.ld) and PHONEFRAME_TOOLS_DIR (phone_rules.py,
# phone_image_check.py).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/KitArguments.cmake)

# The phone's rules, on both builds alike, so that the desk refuses what the phone would: no exceptions, no run-time
# types, no guards or exit-time destructors for statics, since no run time stands behind an image.
set(PHONEFRAME_CXX_RULES -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit)
# The desk's C library, when optimising, turns some of its routines into calls of others in its headers (atoi into
# strtol), so the rules would name a routine the source never called, at a line of the library's header. Compiled
# as the phone's -Os compiles them, they stay the calls the source makes.
set(PHONEFRAME_DESK_RULES ${PHONEFRAME_CXX_RULES} -D__NO_INLINE__)

if(PHONE_IMAGES)
  # -Os whatever the configuration asks (these come after its flags): the door needs its service numbers folded into
  # constants, and the sizes are the images' budget. -g keeps debug information in the files (and the rules' source
  # lines); the loader places only the loadable block.
  add_compile_options(-Os -g)
  if(NOT PHONE_ELF_DIR)
    set(PHONE_ELF_DIR ${CMAKE_BINARY_DIR}/arm-elf)
  endif()
endif()

# The launchers that hold a resident application to the phone's rules: the compiler's refusal of an exception
# named as the phone's rule, and every link checked before it runs (tools/phone_rules.py).
function(phoneframe_apply_rules target)
  get_target_property(compiler_launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT compiler_launcher)
    set(compiler_launcher)
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(rules ${Python3_EXECUTABLE} ${PHONEFRAME_TOOLS_DIR}/phone_rules.py)
  set_target_properties(${target} PROPERTIES
    CXX_COMPILER_LAUNCHER "${rules};compile;--image;${target};--;${compiler_launcher}"
    CXX_LINKER_LAUNCHER "${rules};link;--nm;${CMAKE_NM};--readelf;${CMAKE_READELF};--")
endfunction()

# A phone image: one position-independent block (phone/image.ld) whose only entry is `main`, relocated by the
# loader with R_ARM_RELATIVE entries alone, the compiler's helpers and newlib's memory routines linked in, nothing
# left for a dynamic linker to resolve.
function(phoneframe_phone_image name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(script ${PHONEFRAME_KIT_DIR}/phone/image.ld)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    SUFFIX ".elf" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${PHONE_ELF_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script})
  # `main` here is the loader's entry with the loader's own arguments, not a program's.
  target_compile_options(${name} PRIVATE -Wno-main)
  target_link_options(${name} PRIVATE
    -nostdlib -pie -Wl,--no-dynamic-linker -Wl,-T,${script} -Wl,--gc-sections
    -Wl,--hash-style=sysv -Wl,--build-id=none -Wl,--use-blx -Wl,--no-undefined -Wl,--warn-common)
  target_link_libraries(${name} PRIVATE ${PHONEFRAME_FRAME_TARGET} ${ARG_LIBS} c gcc)
  phoneframe_apply_rules(${name})
endfunction()

# A desk image: a shared object whose only exported symbol is its `main`, carrying its own copy of the frame and
# calling the firmware only through the service door, which phonesim resolves when it places the image.
function(phoneframe_desk_image name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".elf" OUTPUT_NAME ${name} NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/elf
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # One section per function and object, as on the phone: the rules' check names a global that needs code to start
  # by the sections its initialiser refers to.
  target_compile_options(${name} PRIVATE -Wno-main ${PHONEFRAME_DESK_RULES} -ffunction-sections -fdata-sections)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -ffreestanding)
  endif()
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--allow-shlib-undefined)
  target_link_libraries(${name} PRIVATE ${PHONEFRAME_FRAME_TARGET} ${ARG_LIBS})
  # The project's own libraries are the application's code as well, and compiled to the same rules (the phone's
  # toolchain file gives every target these).
  foreach(library ${ARG_LIBS})
    if(TARGET ${library})
      get_target_property(imported ${library} IMPORTED)
      get_target_property(kind ${library} TYPE)
      if(NOT imported AND kind MATCHES "^(STATIC|OBJECT)_LIBRARY$")
        target_compile_options(${library} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PHONEFRAME_DESK_RULES}>)
      endif()
    endif()
  endforeach()
  phoneframe_apply_rules(${name})
endfunction()

# The phone's images of this project: the nested build, added once, with the first application. Without the
# phone's compiler the desk's build goes on alone and says once how to get them.
function(phoneframe_add_phone_build)
  get_property(added GLOBAL PROPERTY PHONEFRAME_PHONE_BUILD DEFINED)
  if(added)
    return()
  endif()
  define_property(GLOBAL PROPERTY PHONEFRAME_PHONE_BUILD BRIEF_DOCS "the phone's nested build" FULL_DOCS "-")
  find_program(PHONE_CXX arm-none-eabi-g++)
  if(NOT PHONE_CXX)
    message(NOTICE "Phone images left out: no arm-none-eabi-g++. Install Debian's gcc-arm-none-eabi, "
                   "binutils-arm-none-eabi, libnewlib-arm-none-eabi and libstdc++-arm-none-eabi-dev and "
                   "configure again: the same build then makes ${CMAKE_BINARY_DIR}/arm-elf/ too.")
    return()
  endif()
  set(more_arguments)
  if(DEFINED WARNINGS_AS_ERRORS)
    list(APPEND more_arguments -DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS})
  endif()
  if(PhoneFrame_DIR)
    list(APPEND more_arguments -DPhoneFrame_DIR=${PhoneFrame_DIR})
  endif()
  include(ExternalProject)
  ExternalProject_Add(phone_images
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/sub/arm
    PREFIX ${CMAKE_BINARY_DIR}/sub/arm-prefix
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PHONEFRAME_KIT_DIR}/phone/toolchain.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
               -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
               -DPHONE_ELF_DIR=${CMAKE_BINARY_DIR}/arm-elf
               ${more_arguments}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endfunction()

function(add_resident_application name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  phoneframe_refuse_unknown(add_resident_application ${name} "SOURCES;LIBS" ${ARG_UNPARSED_ARGUMENTS})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "add_resident_application(${name}): no SOURCES. Name the application's sources: "
                        "add_resident_application(${name} SOURCES ${name}.cpp ...).")
  endif()
  if(PHONE_IMAGES)
    phoneframe_phone_image(${name} ${ARGN})
  else()
    phoneframe_desk_image(${name} ${ARGN})
    phoneframe_add_phone_build()
  endif()
endfunction()
