# Run after a test program is built (cmake -P): lists its GoogleTest cases and
# writes a CTest file with one CTest test per test suite, so that a program
# starts once per suite instead of once per case. A suite of more than
# GROUP_SIZE cases is cut into parts of at most GROUP_SIZE cases each, so that
# the parts still spread over the processors.
#
# Parameters (-D):
#   EXE          the test program
#   OUT          the CTest file to write
#   PARAMS       a file setting LABEL, PREFIX, FILTER, TIMEOUT, ENVIRONMENT,
#                PROCESSORS, WORKING_DIRECTORY, GROUP_SIZE, TEST_FOLDERS and
#                TEST_FOLDERS_SCRIPT for this program
#
# Each test gets folders of its own (TEST_FOLDERS_SCRIPT) when ctest reads the
# file. A FILTER that chooses no case gives one failing test
# "<LABEL><PREFIX>_FILTER_CHOOSES_NO_TEST", so that a renamed case does not
# drop out in silence.
#
# A failing case's name appears in the test's output (GoogleTest's
# "[  FAILED  ] Suite.Case" lines), which ctest --output-on-failure prints.
cmake_minimum_required(VERSION 3.25)
include(${PARAMS})

set(list_args --gtest_list_tests)
if(FILTER)
  list(APPEND list_args "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${ENVIRONMENT}
                        ${EXE} ${list_args}
                WORKING_DIRECTORY ${WORKING_DIRECTORY}
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${status}):\n${listing}\n${errors}")
endif()

# Suites in the order listed, each with its cases.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  # A comment after the name shows a parameter or type: not part of the name.
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(APPEND suites "${suite}")
    set(cases_${key})
  elseif(line MATCHES "^  ([^ ]+)$" AND NOT suite STREQUAL "")
    list(APPEND cases_${key} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

function(bracket out text)
  set(${out} "[==[${text}]==]" PARENT_SCOPE)
endfunction()

set(script "# Written by GoogleTestGroups.cmake from the listing of ${EXE}\n")
bracket(exe "${EXE}")
bracket(workdir "${WORKING_DIRECTORY}")
set(names)
# The stand-in lists the cases its filter chooses, none: it fails as it ends with 0.
if(FILTER AND NOT suites)
  bracket(qname "${LABEL}${PREFIX}_FILTER_CHOOSES_NO_TEST")
  bracket(qfilter "--gtest_filter=${FILTER}")
  string(APPEND script "add_test(${qname} ${exe} --gtest_list_tests ${qfilter})\n")
  string(APPEND script "set_tests_properties(${qname} PROPERTIES WILL_FAIL TRUE LABELS ${LABEL}")
  if(ENVIRONMENT)
    bracket(qenv "${ENVIRONMENT}")
    string(APPEND script " ENVIRONMENT ${qenv}")
  endif()
  string(APPEND script ")\n")
endif()
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  set(cases ${cases_${key}})
  list(LENGTH cases count)
  if(count EQUAL 0)
    continue()
  endif()
  math(EXPR parts "(${count} + ${GROUP_SIZE} - 1) / ${GROUP_SIZE}")
  # More cases in one process take longer: the time limit grows with them.
  if(count GREATER 3)
    math(EXPR timeout "${TIMEOUT} * 3")
  else()
    math(EXPR timeout "${TIMEOUT} * ${count}")
  endif()
  foreach(part RANGE 1 ${parts})
    if(parts EQUAL 1)
      set(name "${PREFIX}${suite}")
    else()
      set(name "${PREFIX}${suite}#${part}")
    endif()
    math(EXPR first "(${part} - 1) * ${GROUP_SIZE}")
    list(SUBLIST cases ${first} ${GROUP_SIZE} chosen)
    list(LENGTH chosen size)
    if(parts EQUAL 1 AND NOT FILTER)
      set(filter "${suite}.*")
    else()
      list(JOIN chosen ":" filter)
    endif()
    bracket(qname "${name}")
    list(APPEND names "${name}")
    bracket(qfilter "--gtest_filter=${filter}")
    string(APPEND script "add_test(${qname} ${exe} ${qfilter})\n")
    string(APPEND script "set_tests_properties(${qname} PROPERTIES WORKING_DIRECTORY ${workdir} TIMEOUT ${timeout}")
    # Without timings of an earlier run, ctest starts the larger groups first.
    string(APPEND script " COST ${size} LABELS ${LABEL}")
    if(ENVIRONMENT)
      bracket(qenv "${ENVIRONMENT}")
      string(APPEND script " ENVIRONMENT ${qenv}")
    endif()
    if(PROCESSORS)
      string(APPEND script " PROCESSORS ${PROCESSORS}")
    endif()
    string(APPEND script ")\n")
  endforeach()
endforeach()
if(names)
  list(JOIN names "]==] [==[" quoted)
  string(APPEND script "include([==[${TEST_FOLDERS_SCRIPT}]==])\n")
  string(APPEND script "orvenix_own_folders([==[${TEST_FOLDERS}]==] [==[${quoted}]==])\n")
endif()
file(WRITE ${OUT} "${script}")
