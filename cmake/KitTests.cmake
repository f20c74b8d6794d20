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

# A project of one's own as `phoneframe new` makes it, from the installed kit: built for both processors, its
# scenario passed on each; then the installed command's size, debug and run on it.
set(new_project ${kit_work}/new/ticker)
add_test(NAME kit.phoneframe.new
  COMMAND ${CMAKE_SOURCE_DIR}/phoneframe/tests/new_from_prefix.sh ${kit_prefix} ${kit_work}/new ${phone_option}
          -- ${kit_launchers})
set_tests_properties(kit.phoneframe.new PROPERTIES FIXTURES_REQUIRED kit_prefix FIXTURES_SETUP kit_new_project)
set(project_cases settings)
if(PHONE_CXX)
  list(APPEND project_cases size)
  find_program(GDB_MULTIARCH gdb-multiarch)
  if(GDB_MULTIARCH)
    list(APPEND project_cases debug)
  endif()
endif()
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN AND WITH_WINDOW)
  list(APPEND project_cases run-desk)
  if(PHONE_CXX)
    list(APPEND project_cases run-arm)
  endif()
endif()
foreach(case ${project_cases})
  set(command ${CMAKE_SOURCE_DIR}/phoneframe/tests/project_commands.sh ${kit_prefix} ${new_project} ${case})
  if(case MATCHES "^run-")
    list(PREPEND command ${XVFB_RUN} -a -s "-screen 0 1280x1024x24")
  endif()
  add_test(NAME kit.phoneframe.${case} COMMAND ${command})
  # One build folder and one phone log at a time; SDL's X libraries keep their bytes past SDL_Quit (window.run).
  set_tests_properties(kit.phoneframe.${case} PROPERTIES FIXTURES_REQUIRED kit_new_project RESOURCE_LOCK kit_new_project
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()

# The kit's refusals and the kit built alone come out the same from every build of this project: each builds
# applications, or a kit, of its own with the kit's flags, never under this build's sanitizers. The sanitized
# build leaves them to the plain one.
if(NOT SANITIZE)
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
    exception "exception\\.cpp:[0-9]+:[0-9]+: error: an exception \\(throw or try\\): the phone has none"
    atoi "atoi\\.cpp(:7)?: error: calls atoi, which the phone has none of"
    volatile_reader
    "volatile_reader\\.cpp(:7)?: error: the global \\(anonymous namespace\\)::copied needs code to start")
  while(breaches)
    list(POP_FRONT breaches breach pattern)
    add_test(NAME kit.rules.${breach}
      COMMAND ${CMAKE_SOURCE_DIR}/cmake/tests/refused.sh ${breach} ${pattern} ${rules_builds})
    # One build folder takes one build at a time.
    set_tests_properties(kit.rules.${breach} PROPERTIES FIXTURES_REQUIRED kit_rules RESOURCE_LOCK kit_rules)
  endwhile()
  # The global the initialiser reads has a constant of its own: only the one it makes is refused.
  set_tests_properties(kit.rules.volatile_reader PROPERTIES ENVIRONMENT "NOT_REFUSED=::limit needs code")
  # A refusal at compile time names the image and the rules' page, as one at the link does.
  add_test(NAME kit.rules.exception_names_the_page
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/tests/refused.sh exception
            "^exception: refused: the phone's rules are in .*/resident-applications\\.md" ${rules_builds})
  set_tests_properties(kit.rules.exception_names_the_page
    PROPERTIES FIXTURES_REQUIRED kit_rules RESOURCE_LOCK kit_rules)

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
endif()
