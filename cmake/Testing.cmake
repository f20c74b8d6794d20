# Unit tests (GoogleTest, one executable per folder's tests) and libFuzzer targets, and the folders of tests; a
# build of the kit alone (PHONEFRAME_KIT_ONLY) leaves them all out.
#   add_unit_test(NAME SOURCES ... [LIBS ...])
#   add_fuzz_target(NAME SOURCES ... [LIBS ...])   built only with -DFUZZ=ON (clang); CI runs each briefly.
#   add_test_folder(DIR [BINARY_DIR])
function(add_test_folder)
  if(NOT PHONEFRAME_KIT_ONLY)
    add_subdirectory(${ARGN})
  endif()
endfunction()

function(add_unit_test name)
  if(PHONEFRAME_KIT_ONLY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

function(add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT FUZZ OR PHONEFRAME_KIT_ONLY)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets ${name})
endfunction()

# A test probe: an image built as a deliverable is, for the desk and the phone, placed in probes/ of its build so
# that elf/ and arm-elf/, what the loader and the window's launcher offer a person, hold the deliverables alone.
# Scenarios that start one name the folder with a second `--elf`.
function(add_probe name)
  add_resident_application(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes
                                           RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
endfunction()
