# The kit tried as a person would try it: installed into a prefix of its own, docs/example configured out of the
# tree against it, built for both processors and its scenario run; and each rule of the phone broken by a small
# application that both builds must refuse with the rule's message.
set(kit_work ${CMAKE_BINARY_DIR}/kit)
set(kit_prefix ${kit_work}/prefix)
set(kit_launchers -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
                  -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
add_test(NAME kit.install
  COMMAND sh -c "rm -rf \"$1\" && cmake --install \"$2\" --prefix \"$1\"" sh ${kit_prefix} ${CMAKE_BINARY_DIR})
set_tests_properties(kit.install PROPERTIES FIXTURES_SETUP kit_prefix)

set(phone_option)
if(PHONE_CXX)
  set(phone_option --phone)
endif()
add_test(NAME kit.example
  COMMAND ${CMAKE_SOURCE_DIR}/cmake/tests/example_from_prefix.sh ${kit_prefix} ${CMAKE_SOURCE_DIR}/docs/example
          ${kit_work}/example ${phone_option} -- ${kit_launchers})
set_tests_properties(kit.example PROPERTIES FIXTURES_REQUIRED kit_prefix)

set(rules_work ${kit_work}/rules)
set(rules_builds ${rules_work}/desk)
if(PHONE_CXX)
  list(APPEND rules_builds ${rules_work}/phone)
endif()
add_test(NAME kit.rules.configure
  COMMAND ${CMAKE_SOURCE_DIR}/cmake/tests/configure_rules.sh ${kit_prefix} ${CMAKE_SOURCE_DIR}/cmake/tests/rules
          ${rules_work} ${phone_option} -- ${kit_launchers})
set_tests_properties(kit.rules.configure PROPERTIES FIXTURES_REQUIRED kit_prefix FIXTURES_SETUP kit_rules)

# Each breach, and the message both builds must refuse it with (the line where the build keeps debug information).
set(breaches
  constructor "constructor\\.cpp(:[0-9]+)?: error: the global \\(anonymous namespace\\)::name needs code to start"
  no_main "error: no main: declare the entry with FRAME_MAIN"
  plain_main "plain_main\\.cpp: error: main is not declared with FRAME_MAIN"
  printf "printf\\.cpp(:[0-9]+)?: error: calls printf, which the phone has none of: use fw::show_msg"
  malloc "malloc\\.cpp(:[0-9]+)?: error: calls malloc, which the phone has none of: use fw::malloc and fw::mfree"
  sprintf "sprintf\\.cpp(:[0-9]+)?: error: calls sprintf, which the phone has none of: use fw::wsprintf"
  operator_new "operator_new\\.cpp(:[0-9]+)?: error: calls operator new\\[\\].*use fw::malloc and fw::mfree"
  exception "exception\\.cpp:[0-9]+:[0-9]+: error: an exception \\(throw or try\\): the phone has none")
while(breaches)
  list(POP_FRONT breaches breach pattern)
  add_test(NAME kit.rules.${breach}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/tests/refused.sh ${breach} ${pattern} ${rules_builds})
  # One build folder takes one build at a time.
  set_tests_properties(kit.rules.${breach} PROPERTIES FIXTURES_REQUIRED kit_rules RESOURCE_LOCK kit_rules)
endwhile()

# Each mistake a project's CMakeLists.txt can make with the kit's functions, and the message its configure must stop
# with: the function, and the fix.
set(mistakes
  no_script "add_phonesim_scenario(app)" "add_phonesim_scenario\\(app\\): no SCRIPT\\. Name the scenario's script"
  unknown_scenario_keyword "add_phonesim_scenario(app SCRIPT app.phs DISK disk)"
    "add_phonesim_scenario\\(app\\): unknown argument DISK\\. Did you mean DISK0\\?"
  missing_script "add_phonesim_scenario(app SCRIPT nosuch.phs)"
    "add_phonesim_scenario\\(app\\): SCRIPT [^ ]*/source/nosuch\\.phs is no file"
  missing_disk "add_phonesim_scenario(app SCRIPT app.phs DISK4 nodisk)"
    "add_phonesim_scenario\\(app\\): DISK4 [^ ]*/source/nodisk is no folder"
  source_for_sources "add_resident_application(App SOURCE app.cpp)"
    "add_resident_application\\(App\\): unknown argument SOURCE\\. Did you mean SOURCES\\?"
  no_sources "add_resident_application(App)" "add_resident_application\\(App\\): no SOURCES")
while(mistakes)
  list(POP_FRONT mistakes mistake line pattern)
  add_test(NAME kit.configure_refused.${mistake}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/tests/configure_refused.sh ${kit_prefix} ${kit_work}/refused/${mistake}
            ${pattern} ${line} -- ${kit_launchers})
  set_tests_properties(kit.configure_refused.${mistake} PROPERTIES FIXTURES_REQUIRED kit_prefix)
endwhile()

# The kit built alone, as packaging builds it.
add_test(NAME kit.only
  COMMAND ${CMAKE_SOURCE_DIR}/cmake/tests/kit_only.sh ${CMAKE_SOURCE_DIR} ${kit_work}/only -- ${kit_launchers}
          -DWITH_WINDOW=${WITH_WINDOW})
