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

# A scenario of the project's own: add_phonesim_scenario (cmake/PhonesimScenario.cmake) under the name
# scenario.NAME, with its arguments. DESK_ONLY (with a comment saying why) leaves the phone's processor out.
function(add_scenario name)
  # The phone's runs add to the phone images' coverage, merged once every scenario has run (and run again under the
  # memory check, as every scenario's do).
  set(PHONEFRAME_COVERAGE_DIR ${CMAKE_BINARY_DIR}/coverage/scenarios)
  add_phonesim_scenario(scenario.${name} ${ARGN})
  if(TEST scenario.${name})
    set_tests_properties(scenario.${name} PROPERTIES FIXTURES_REQUIRED phone_coverage)
    # Those run on both processors leave a coverage map: the merge knows by their number whether all of them ran.
    if(NOT "DESK_ONLY" IN_LIST ARGN AND NOT "--cpu" IN_LIST ARGN)
      set_property(GLOBAL APPEND PROPERTY PHONE_COVERAGE_SCENARIOS scenario.${name})
    endif()
  endif()
endfunction()

function(write_phone_coverage_scenarios)
  get_property(scenarios GLOBAL PROPERTY PHONE_COVERAGE_SCENARIOS)
  list(JOIN scenarios "\n" lines)
  file(WRITE ${CMAKE_BINARY_DIR}/coverage/scenarios.txt "${lines}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL write_phone_coverage_scenarios)

# The failure sweep of a scenario: it runs once for every allocation it makes, with that allocation failing
# (phonesim/testing/sweep_alloc.py says what each run must hold). Where the phone images are built, the sweep runs
# on the phone's processor too (sweep_arm.NAME), under the memory check (phonesim --memcheck): its allocations are the
# same, in its own layout, and no run may touch memory it was not handed, a failed allocation's clean-up included;
# and on its dynarmic engine (sweep_dynarmic.NAME).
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
              ${CMAKE_BINARY_DIR}/arm-elf ${ARG_SCRIPT} ${ARG_DELIVERABLE} ${disks} -- --cpu arm --memcheck ${ARG_ARGS})
    # And on the processor's second engine, which has no memory check: its runs must end as unicorn's do.
    add_test(NAME sweep_dynarmic.${name}
      COMMAND ${CMAKE_SOURCE_DIR}/phonesim/testing/sweep_alloc.py $<TARGET_FILE:phonesim>
              ${CMAKE_BINARY_DIR}/arm-elf ${ARG_SCRIPT} ${ARG_DELIVERABLE} ${disks} -- --cpu arm --engine dynarmic
              ${ARG_ARGS})
  endif()
endfunction()
