# The runners' arguments for a scenario's disk folders.
function(disk_arguments out disk0 disk4)
  set(disks)
  if(disk0)
    list(APPEND disks --disk0 ${disk0})
  endif()
  if(disk4)
    list(APPEND disks --disk4 ${disk4})
  endif()
  set(${out} ${disks} PARENT_SCOPE)
endfunction()

# A scenario: a phonesim script with `expect` lines, run on fresh copies of its disk folders.
#   add_scenario(NAME SCRIPT file [DISK0 dir] [DISK4 dir|-] [EXIT status] [DESK_ONLY] [ARGS more phonesim arguments])
# DISK4 "-" gives the phone an empty card; EXIT is the exit status the run must end with (default 0). Where the
# phone images are built, each scenario runs on the phone's processor too, with the same log, exit status and disks;
# DESK_ONLY (with a comment saying why) leaves that out.
function(add_scenario name)
  cmake_parse_arguments(ARG "DESK_ONLY" "SCRIPT;DISK0;DISK4;EXIT" "ARGS" ${ARGN})
  disk_arguments(disks "${ARG_DISK0}" "${ARG_DISK4}")
  if(NOT ARG_DESK_ONLY)
    list(PREPEND disks --parity)
  endif()
  if(ARG_EXIT)
    list(APPEND disks --exit ${ARG_EXIT})
  endif()
  add_test(NAME scenario.${name}
    COMMAND ${CMAKE_SOURCE_DIR}/phonesim/testing/run_scenario.sh $<TARGET_FILE:phonesim> ${ELF_DIR} ${ARG_SCRIPT}
            ${disks} -- ${ARG_ARGS})
  # The phone's runs add to the phone images' coverage, merged once every scenario has run.
  set_tests_properties(scenario.${name} PROPERTIES FIXTURES_REQUIRED phone_coverage)
endfunction()

# The failure sweep of a scenario: it runs once for every allocation it makes, with that allocation failing
# (phonesim/testing/sweep_alloc.py says what each run must hold). Where the phone images are built, the sweep runs
# on the phone's processor too (sweep_arm.NAME): its allocations are the same, in its own layout.
#   add_alloc_sweep(NAME DELIVERABLE name SCRIPT file [DISK0 dir] [DISK4 dir|-] [ARGS more phonesim arguments])
find_program(PHONE_CXX arm-none-eabi-g++)
function(add_alloc_sweep name)
  cmake_parse_arguments(ARG "" "DELIVERABLE;SCRIPT;DISK0;DISK4" "ARGS" ${ARGN})
  disk_arguments(disks "${ARG_DISK0}" "${ARG_DISK4}")
  add_test(NAME sweep.${name}
    COMMAND ${CMAKE_SOURCE_DIR}/phonesim/testing/sweep_alloc.py $<TARGET_FILE:phonesim> ${ELF_DIR} ${ARG_SCRIPT}
            ${ARG_DELIVERABLE} ${disks} -- ${ARG_ARGS})
  if(PHONE_CXX)
    add_test(NAME sweep_arm.${name}
      COMMAND ${CMAKE_SOURCE_DIR}/phonesim/testing/sweep_alloc.py $<TARGET_FILE:phonesim>
              ${CMAKE_BINARY_DIR}/arm-elf ${ARG_SCRIPT} ${ARG_DELIVERABLE} ${disks} -- --cpu arm ${ARG_ARGS})
  endif()
endfunction()
