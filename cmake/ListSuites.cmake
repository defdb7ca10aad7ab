# Run after a test program is built (cmake -P): lists its test suites and
# writes one CTest test per suite into OUT. One process per suite rather
# than per test: a test program's start (libraries, sanitizer set-up) costs
# as much as most of its tests.
# Variables: PROGRAM, OUT, PREFIX, WORKDIR, LABEL, TIMEOUT, LEAKS (ON/OFF).
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${rc}):\n${listing}\n${errors}")
endif()
set(props "LABELS;${LABEL};TIMEOUT;${TIMEOUT};WORKING_DIRECTORY;${WORKDIR};ENVIRONMENT;QT_QPA_PLATFORM=offscreen")
if(LEAKS)
  list(APPEND props ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=1")
endif()
set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suites start a line ("Suite." or "Prefix/Suite.  # TypeParam = ..."); tests are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_|/DISABLED_")
      continue()
    endif()
    set(name "${PREFIX}${suite}")
    string(APPEND script "add_test([=[${name}]=] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n")
    string(APPEND script "set_tests_properties([=[${name}]=] PROPERTIES")
    foreach(p IN LISTS props)
      string(APPEND script " [==[${p}]==]")
    endforeach()
    string(APPEND script ")\n")
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no tests:\n${listing}")
endif()
file(WRITE "${OUT}" "${script}")
