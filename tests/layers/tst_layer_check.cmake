# Configures the stand-in project once per case and compares what the layer
# check says with what it should say. Run with -DPROMILOG_SOURCE_DIR=...
# -DWORK_DIR=...; fails with the first case that differs.

cmake_policy(SET CMP0007 NEW)

# Each case: its name, then the message the configure must stop with (none:
# the configure must succeed).
set(cases
  "allowed links" ""
  "widgets linked directly" "promilog-cli (cli) may not link Qt6::Widgets"
  "widgets through a library"
    "promilog-cli (cli) may not link Qt6::Widgets, which it gets through promilog_workplace -> promilog_report"
  "a layer through a private link"
    "promilog-cli (cli) may not link promilog_messages, which it gets through promilog_workplace -> promilog_report"
  "widgets through a layer's layer"
    "promilog-cli (cli) may not link promilog_messages, which it gets through promilog_workplace -> promilog_report -> promilog_database")

set(failures "")
while(cases)
  list(POP_FRONT cases name expected)
  string(MAKE_C_IDENTIFIER "${name}" folder)
  file(REMOVE_RECURSE "${WORK_DIR}/${folder}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/project -B ${WORK_DIR}/${folder}
            -DPROMILOG_SOURCE_DIR=${PROMILOG_SOURCE_DIR} "-DLAYER_CASE=${name}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps and indents long messages.
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failures "\n${name}: refused: ${said}")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "\n${name}: configured, expected: ${expected}")
  else()
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "\n${name}: expected \"${expected}\", said: ${said}")
    endif()
  endif()
endwhile()
if(failures)
  message(FATAL_ERROR "layer check:${failures}")
endif()
