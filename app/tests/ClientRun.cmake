# Included by the test scripts that run the client, once CLIENT and WORK are
# checked: empties WORK and defines
#   run_client(<expected exit code> <out_var> <argument>...)
# which runs CLIENT with the arguments (in RUN_DIR if set, for at most
# RUN_TIMEOUT seconds, 300 if unset; RUN_PROGRAM, if set, runs in place of
# CLIENT, empty for a whole command in the arguments), stops the test with
# both streams shown unless the exit code is the expected one, and sets
# <out_var> to stdout and <out_var>_err to stderr.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_client expect out_var)
  set(program "${CLIENT}")
  set(label "client ${ARGN}")
  if(DEFINED RUN_PROGRAM)
    set(program ${RUN_PROGRAM})
    set(label "${RUN_PROGRAM} ${ARGN}")
  endif()
  set(timeout 300)
  if(DEFINED RUN_TIMEOUT)
    set(timeout ${RUN_TIMEOUT})
  endif()
  set(dir)
  if(DEFINED RUN_DIR)
    set(dir WORKING_DIRECTORY "${RUN_DIR}")
  endif()
  execute_process(COMMAND ${program} ${ARGN} ${dir} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT ${timeout})
  if(NOT code STREQUAL "${expect}")
    string(STRIP "${label}" label)
    message(FATAL_ERROR "${label}: exit code ${code}, expected ${expect}\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${out_var}_err "${err}" PARENT_SCOPE)
endfunction()
