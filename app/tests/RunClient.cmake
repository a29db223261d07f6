# Runs the client once and checks its exit code and each of its two streams.
#   cmake -DCLIENT=<exe> [-DARG=<argument> [-DARG2=<argument> [-DARG3=<argument> [-DARG4=<argument>]]]] -DEXPECT_CODE=<n>
#         [-DSTDOUT_MATCH=<regex>] [-DSTDERR_MATCH=<regex>]
#         [-DSTDOUT_EMPTY=ON] [-DSTDERR_EMPTY=ON] -P RunClient.cmake
# PASS_REGULAR_EXPRESSION alone would ignore the exit code and mix the streams.
if(NOT DEFINED CLIENT OR NOT DEFINED EXPECT_CODE)
  message(FATAL_ERROR "RunClient.cmake needs CLIENT and EXPECT_CODE")
endif()

set(args)
if(DEFINED ARG)
  list(APPEND args "${ARG}")
endif()
if(DEFINED ARG2)
  list(APPEND args "${ARG2}")
endif()
if(DEFINED ARG3)
  list(APPEND args "${ARG3}")
endif()
if(DEFINED ARG4)
  list(APPEND args "${ARG4}")
endif()
execute_process(COMMAND "${CLIENT}" ${args}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)

set(failures)
if(NOT code STREQUAL "${EXPECT_CODE}")
  list(APPEND failures "exit code ${code}, expected ${EXPECT_CODE}")
endif()
if(DEFINED STDOUT_MATCH AND NOT out MATCHES "${STDOUT_MATCH}")
  list(APPEND failures "stdout does not match '${STDOUT_MATCH}'")
endif()
if(DEFINED STDERR_MATCH AND NOT err MATCHES "${STDERR_MATCH}")
  list(APPEND failures "stderr does not match '${STDERR_MATCH}'")
endif()
if(STDOUT_EMPTY AND NOT out STREQUAL "")
  list(APPEND failures "stdout is not empty")
endif()
if(STDERR_EMPTY AND NOT err STREQUAL "")
  list(APPEND failures "stderr is not empty")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "client ${args}:\n  ${text}\n--- stdout:\n${out}\n--- stderr:\n${err}")
endif()
