# A deliverable is a loadable image, build/elf/<Name>.elf: a shared object whose only exported symbol is its
# `main`, carrying its own copy of the frame and calling the firmware only through the service door.
function(add_deliverable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".elf" OUTPUT_NAME ${name} NO_SONAME ON
    LIBRARY_OUTPUT_DIRECTORY ${ELF_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # `main` here is the loader's entry with the loader's own arguments, not a program's.
  target_compile_options(${name} PRIVATE -Wno-main)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -ffreestanding)
  endif()
  # The door is resolved against the emulator (or the phone's firmware) when the image is placed.
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--allow-shlib-undefined)
  target_link_libraries(${name} PRIVATE frame ${ARG_LIBS})
endfunction()
