# Run by CTest before the tests (a test include file): adds one test per GoogleTest suite of a
# test program, so that a program starts once per suite rather than once per test. Starting a
# program is most of what a small test costs, the more so in a sanitizer build.
#
# Set by the including script: binary, prefix, environment, timeout, each_test (one test per
# test instead, for programs whose tests each take long), split_suites (suites run so, the
# rest by suite), cost (seconds a test takes).
if(NOT EXISTS "${binary}")
  # Left unbuilt: a test that fails says so, rather than a run with the program's tests missing.
  add_test("${prefix}not-built" "${binary}")
  return()
endif()

execute_process(COMMAND "${binary}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(WARNING "${binary} could not list its tests (${listed}): ${listing_errors}")
  add_test("${prefix}not-listed" "${binary}" --gtest_list_tests)
  return()
endif()

# Comments ("# GetParam() = …") may hold anything, brackets that would upset a list included.
string(REGEX REPLACE "#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(split OFF)
foreach(line IN LISTS lines)
  # A suite's line starts at the margin and ends in a dot; its tests' lines are indented.
  if(line MATCHES "^([^ ]+)\\. *$")
    set(suite "${CMAKE_MATCH_1}")
    list(FIND split_suites "${suite}" listed_as_split)
    set(split OFF)
    if(each_test OR listed_as_split GREATER -1)
      set(split ON)
      continue()
    endif()
    set(name "${prefix}${suite}")
    set(filter "${suite}.*")
    set(test_cost "${cost}")
  elseif(split AND line MATCHES "^  ([^ ]+) *$")
    set(name "${prefix}${suite}.${CMAKE_MATCH_1}")
    set(filter "${suite}.${CMAKE_MATCH_1}")
    # The tests of a split suite are its program's long ones.
    set(test_cost 20)
    if(each_test)
      set(test_cost "${cost}")
    endif()
  else()
    continue()
  endif()
  add_test("${name}" "${binary}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT "${timeout}" COST "${test_cost}")
  # Suites named "…RealTime" play sound in real time and run alone, so that a busy machine
  # does not starve them. They go first: one that comes up while a long test runs would hold
  # every other test back until that one ends. test.sh runs them by their label before the rest.
  if(suite MATCHES "RealTime$")
    set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE COST 1000000 LABELS realtime)
  endif()
endforeach()
