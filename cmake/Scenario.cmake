# A scenario: a phonesim script with `expect` lines, run on fresh copies of its disk folders.
#   add_scenario(NAME SCRIPT file [DISK0 dir] [DISK4 dir|-] [EXIT status] [DESK_ONLY] [ARGS more phonesim arguments])
# DISK4 "-" gives the phone an empty card; EXIT is the exit status the run must end with (default 0). Where the
# phone images are built, each scenario runs on the phone's processor too, with the same log, exit status and disks;
# DESK_ONLY (with a comment saying why) leaves that out.
function(add_scenario name)
  cmake_parse_arguments(ARG "DESK_ONLY" "SCRIPT;DISK0;DISK4;EXIT" "ARGS" ${ARGN})
  set(disks)
  if(NOT ARG_DESK_ONLY)
    list(APPEND disks --parity)
  endif()
  if(ARG_DISK0)
    list(APPEND disks --disk0 ${ARG_DISK0})
  endif()
  if(ARG_DISK4)
    list(APPEND disks --disk4 ${ARG_DISK4})
  endif()
  if(ARG_EXIT)
    list(APPEND disks --exit ${ARG_EXIT})
  endif()
  add_test(NAME scenario.${name}
    COMMAND ${CMAKE_SOURCE_DIR}/phonesim/testing/run_scenario.sh $<TARGET_FILE:phonesim> ${ELF_DIR} ${ARG_SCRIPT}
            ${disks} -- ${ARG_ARGS})
endfunction()
