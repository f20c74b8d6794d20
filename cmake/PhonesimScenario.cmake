# A phonesim scenario of resident applications: a script with `expect` lines, run on fresh copies of its disk
# folders on the desk and, where the phone images are built, on the phone's processor, where it must log, end and
# leave its disks as on the desk.
#   add_phonesim_scenario(NAME SCRIPT file [DISK0 dir] [DISK4 dir|-] [EXIT status] [DESK_ONLY] [ALLOW_LEAKS]
#                         [ARGS more phonesim arguments])
# DISK4 "-" gives the phone an empty card; EXIT is the exit status the run must end with (default 0); DESK_ONLY
# leaves the phone's processor out. A `leak` or `fault` line in any run fails the scenario, whatever its script
# says, unless the scenario expects it: EXIT 3 (a scenario of faults) allows both, ALLOW_LEAKS allows leaks. The
# images are those of <build>/elf and <build>/arm-elf. Where the variable PHONEFRAME_COVERAGE_DIR names a folder,
# the phone's run of each scenario leaves its coverage map there (an lcov tracefile, phonesim --coverage), for
# `lcov -a` to merge. Unless the variable PHONEFRAME_MEMCHECK is set false, the phone's run of each scenario (its
# parity run, or its only run where ARGS ask for --cpu arm) runs once more under phonesim --memcheck and must log,
# end and leave its disks alike. PHONEFRAME_PHONESIM
# names phonesim and PHONEFRAME_SCENARIO_RUNNER the script that runs it (run_scenario.sh), set by whoever includes
# this.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/KitArguments.cmake)

function(add_phonesim_scenario name)
  cmake_parse_arguments(ARG "DESK_ONLY;ALLOW_LEAKS" "SCRIPT;DISK0;DISK4;EXIT" "ARGS" ${ARGN})
  phoneframe_refuse_unknown(add_phonesim_scenario ${name} "SCRIPT;DISK0;DISK4;EXIT;DESK_ONLY;ALLOW_LEAKS;ARGS"
                            ${ARG_UNPARSED_ARGUMENTS})
  if(NOT ARG_SCRIPT)
    message(FATAL_ERROR "add_phonesim_scenario(${name}): no SCRIPT. Name the scenario's script: "
                        "add_phonesim_scenario(${name} SCRIPT ${name}.phs ...).")
  endif()
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE)
  phoneframe_require_path(add_phonesim_scenario ${name} SCRIPT ${script} FILE)
  if(PHONE_IMAGES)
    return()
  endif()
  set(options)
  foreach(disk DISK0 DISK4)
    if(ARG_${disk})
      set(folder ${ARG_${disk}})
      if(NOT folder STREQUAL "-")
        get_filename_component(folder ${folder} ABSOLUTE)
        phoneframe_require_path(add_phonesim_scenario ${name} ${disk} ${folder} DIRECTORY)
      endif()
      string(TOLOWER ${disk} option)
      list(APPEND options --${option} ${folder})
    endif()
  endforeach()
  if(NOT ARG_DESK_ONLY)
    list(APPEND options --parity)
  endif()
  if(ARG_EXIT)
    list(APPEND options --exit ${ARG_EXIT})
  endif()
  if(ARG_ALLOW_LEAKS)
    list(APPEND options --allow-leaks)
  endif()
  if(PHONEFRAME_COVERAGE_DIR)
    list(APPEND options --coverage-dir ${PHONEFRAME_COVERAGE_DIR})
  endif()
  if(PHONEFRAME_MEMCHECK OR NOT DEFINED PHONEFRAME_MEMCHECK)
    list(APPEND options --memcheck)
  endif()
  add_test(NAME ${name}
    COMMAND ${PHONEFRAME_SCENARIO_RUNNER} ${PHONEFRAME_PHONESIM} ${CMAKE_BINARY_DIR}/elf ${script}
            ${options} -- ${ARG_ARGS})
endfunction()
