# Lists a test program's tests after it is built and writes them as ctest tests, several to a
# process: a widgets test program takes about a fifth of a second of CPU only to load its
# libraries and make its application object, more than most of its tests take, and there are
# thousands of them.
#
#   cmake -D TEST_EXECUTABLE=<program> -D TEST_WORKING_DIR=<folder> -D CTEST_FILE=<file>
#         -D TEST_LIST=<variable> -D COSTS_FILE=<file> -D ALONE=<regex> -D GROUP_SIZE=<n>
#         -P TestGroups.cmake
#
# The tests of one suite go to a process together, at most GROUP_SIZE of them, named
# "<Suite>.*" (or "<Suite>.*#2" and on when the suite takes several); every test runs in a
# process of its own under its own name when it is slow (listed in COSTS_FILE, so that ctest
# still starts it first and a time-out names it), when its name matches ALONE, or when it is
# disabled. Each test still gets its own settings folder from the test main; what one test
# leaves in the process (a cache, a window) must not change the next one's outcome.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${TEST_WORKING_DIR}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests ended with ${result}:\n${listing}${listing_errors}")
endif()

include("${COSTS_FILE}")

# A name in a bracket argument: the bracket is made longer than any run of '=' in the name.
function(dax_bracket text out)
  set(equals "=")
  while(text MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

set(script "")
set(names "")
set(group "")
set(group_suite "")
set(group_number 0)

macro(dax_emit name filter cost skip disabled)
  dax_bracket("${name}" bracketed)
  dax_bracket("--gtest_filter=${filter}" filter_argument)
  string(APPEND script "add_test(${bracketed} \"${TEST_EXECUTABLE}\" ${filter_argument} --gtest_also_run_disabled_tests)\n")
  set(properties "WORKING_DIRECTORY \"${TEST_WORKING_DIR}\" ENVIRONMENT QT_QPA_PLATFORM=offscreen")
  if(NOT "${cost}" STREQUAL "")
    string(APPEND properties " COST ${cost}")
  endif()
  # A test of its own that skips is reported as skipped; in a group, a skipped test must not
  # hide the outcome of the others, so groups pass or fail on their exit status alone.
  if(${skip})
    string(APPEND properties " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  if(${disabled})
    string(APPEND properties " DISABLED TRUE")
  endif()
  string(APPEND script "set_tests_properties(${bracketed} PROPERTIES ${properties})\n")
  list(APPEND names "${name}")
endmacro()

macro(dax_flush_group)
  list(LENGTH group count)
  if(count EQUAL 1)
    dax_emit("${group}" "${group}" "" TRUE FALSE)
  elseif(count GREATER 1)
    math(EXPR group_number "${group_number} + 1")
    set(group_name "${group_suite}.*")
    if(group_number GREATER 1 OR group_more)
      set(group_name "${group_suite}.*#${group_number}")
    endif()
    list(JOIN group ":" filter)
    # A group's own cost when a run measured it, else a guess by its length.
    list(FIND DAX_COST_NAMES "${group_name}" at)
    if(at GREATER -1)
      list(GET DAX_COST_SECONDS ${at} group_cost)
    else()
      math(EXPR group_cost "${count} * 3")
      if(group_cost LESS 10)
        set(group_cost "0.${group_cost}")
      else()
        string(REGEX REPLACE "(.)$" ".\\1" group_cost "${group_cost}")
      endif()
    endif()
    dax_emit("${group_name}" "${filter}" "${group_cost}" FALSE FALSE)
  endif()
  set(group "")
endmacro()

# The listing: a suite's line ("Suite." with perhaps "  # TypeParam = ...") and under it its
# tests' lines, two spaces in (with perhaps "  # GetParam() = ...").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(all_suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND all_suites "${suite}")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    list(APPEND "tests_in_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES all_suites)

foreach(suite IN LISTS all_suites)
  set(members ${tests_in_${suite}})
  set(grouped "")
  foreach(test IN LISTS members)
    set(full "${suite}.${test}")
    list(FIND DAX_COST_NAMES "${full}" at)
    if(full MATCHES "(^|\\.|/)DISABLED_")
      dax_emit("${full}" "${full}" "" TRUE TRUE)
    elseif(at GREATER -1)
      list(GET DAX_COST_SECONDS ${at} cost)
      dax_emit("${full}" "${full}" "${cost}" TRUE FALSE)
    elseif(NOT ALONE STREQUAL "" AND full MATCHES "${ALONE}")
      dax_emit("${full}" "${full}" "" TRUE FALSE)
    else()
      list(APPEND grouped "${full}")
    endif()
  endforeach()
  list(LENGTH grouped grouped_count)
  set(group_more FALSE)
  if(grouped_count GREATER GROUP_SIZE)
    set(group_more TRUE)
  endif()
  set(group_suite "${suite}")
  set(group_number 0)
  foreach(full IN LISTS grouped)
    list(APPEND group "${full}")
    list(LENGTH group count)
    if(count EQUAL GROUP_SIZE)
      dax_flush_group()
    endif()
  endforeach()
  dax_flush_group()
endforeach()

set(list_text "")
foreach(name IN LISTS names)
  dax_bracket("${name}" bracketed)
  string(APPEND list_text " ${bracketed}")
endforeach()
string(APPEND script "set(${TEST_LIST}${list_text})\n")
file(WRITE "${CTEST_FILE}" "${script}")
