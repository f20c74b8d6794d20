# A phone image, <ELF_DIR>/<Name>.elf: one position-independent block (cmake/phone/image.ld) whose only entry is
# `main`, relocated by the loader with R_ARM_RELATIVE entries alone, the compiler's helpers and newlib's memory
# routines linked in, nothing left for a dynamic linker to resolve.
# -Os whatever the configuration asks (these come after its flags): the door needs its service numbers folded into
# constants, and the sizes are the images' budget. -g keeps debug information in the files; the loader places only
# the loadable block.
add_compile_options(-Os -g)

set(PHONE_IMAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/image.ld)

function(add_deliverable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    SUFFIX ".elf" OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${ELF_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${PHONE_IMAGE_SCRIPT})
  # `main` here is the loader's entry with the loader's own arguments, not a program's.
  target_compile_options(${name} PRIVATE -Wno-main)
  target_link_options(${name} PRIVATE
    -nostdlib -pie -Wl,--no-dynamic-linker -Wl,-T,${PHONE_IMAGE_SCRIPT} -Wl,--gc-sections
    -Wl,--hash-style=sysv -Wl,--build-id=none -Wl,--use-blx -Wl,--no-undefined -Wl,--warn-common)
  target_link_libraries(${name} PRIVATE frame ${ARG_LIBS} c gcc)
endfunction()

# A test probe: a phone image in probes/ of this build, beside the desk's probes of the same sources.
function(add_probe name)
  set(ELF_DIR ${CMAKE_BINARY_DIR}/probes)
  add_deliverable(${name} ${ARGN})
endfunction()
