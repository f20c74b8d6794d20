# The resident application of docs/resident-applications.md, built as a person would build their own, but into a
# folder of its own: the elf folders hold the project's deliverables alone.
function(add_example)
  set(ELF_DIR ${EXAMPLE_ELF_DIR})
  add_subdirectory(${CMAKE_SOURCE_DIR}/docs/example ${CMAKE_BINARY_DIR}/sub/example)
  if(NOT PHONE_IMAGES)
    add_scenario(example_hello SCRIPT ${CMAKE_SOURCE_DIR}/docs/example/hello.phs)
  endif()
endfunction()
add_example()
