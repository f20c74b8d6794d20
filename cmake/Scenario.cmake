# A scenario: a phonesim script with `expect` lines, run on fresh copies of its disk folders.
#   add_scenario(NAME SCRIPT file [DISK0 dir] [DISK4 dir] [ARGS more phonesim arguments])
function(add_scenario name)
  cmake_parse_arguments(ARG "" "SCRIPT;DISK0;DISK4" "ARGS" ${ARGN})
  set(command ${CMAKE_SOURCE_DIR}/phonesim/testing/run_scenario.sh $<TARGET_FILE:phonesim> ${ELF_DIR}
      ${ARG_SCRIPT} "${ARG_DISK0}" "${ARG_DISK4}" ${ARG_ARGS})
  add_test(NAME scenario.${name} COMMAND ${command})
endfunction()
