# Plays the sample mission, then its replay, then damaged copies of it:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -P PlayAndReplay.cmake
# The battle exits 0 with a result; the replay exits 0 with the same lines;
# a replay that is not one exits 3 with one error line and no battle lines.
if(NOT DEFINED CLIENT OR NOT DEFINED WORK)
  message(FATAL_ERROR "PlayAndReplay.cmake needs CLIENT and WORK")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_client expect out_var)
  execute_process(COMMAND "${CLIENT}" ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 300)
  if(NOT code STREQUAL "${expect}")
    message(FATAL_ERROR "client ${ARGN}: exit code ${code}, expected ${expect}\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${out_var}_err "${err}" PARENT_SCOPE)
endfunction()

# 2026-01-01 00:00:00 UTC names the replay.
set(replay "${WORK}/2026.01.01 00-00-00.replay.zip")
run_client(0 live --clock 1767225600 --replay-dir "${WORK}")
if(NOT live MATCHES "(^|\n)result: (victory|defeat|draw), [0-9]+ of [0-9]+ stars, finish [A-Za-z]+, [0-9]+\\.[0-9][0-9][0-9] s, [0-9]+ ticks\n")
  message(FATAL_ERROR "no result line:\n${live}")
endif()
if(NOT live MATCHES "\ndigest: [0-9a-f]+\nreplay: [^\n]+\n$")
  message(FATAL_ERROR "no digest and replay lines at the end:\n${live}")
endif()
if(NOT live MATCHES "^battle 10\\.0 s \\| team 1: [0-9]+ alive, [0-9]+ health \\| team 2: ")
  message(FATAL_ERROR "no progress line first:\n${live}")
endif()
if(NOT EXISTS "${replay}")
  message(FATAL_ERROR "no replay at ${replay}:\n${live}")
endif()

# The same lines again from the replay, but for its own path.
run_client(0 played --replay "${replay}")
if(NOT played STREQUAL live)
  message(FATAL_ERROR "the replay printed other lines:\n--- live:\n${live}\n--- replay:\n${played}")
endif()

# Quiet: the result lines only.
run_client(0 quiet --replay "${replay}" --quiet)
string(REGEX REPLACE "^(battle [^\n]*\n)+" "" expected "${live}")
if(NOT quiet STREQUAL expected)
  message(FATAL_ERROR "--quiet printed other lines:\n${quiet}")
endif()

# Not a replay: a data file of the content, and bytes of nothing.
set(foreign "${WORK}/foreign.replay.zip")
file(WRITE "${foreign}" "this is no replay at all")
run_client(3 out --replay "${foreign}")
if(NOT out STREQUAL "" OR NOT out_err MATCHES "does not read")
  message(FATAL_ERROR "a foreign file:\n--- stdout:\n${out}\n--- stderr:\n${out_err}")
endif()
run_client(3 out --replay "${WORK}/missing.replay.zip")
if(NOT out STREQUAL "")
  message(FATAL_ERROR "a missing file printed:\n${out}")
endif()

# Cut in half: what is left reads, and runs out before the battle's end.
file(SIZE "${replay}" size)
math(EXPR half "${size} / 2")
set(cut "${WORK}/cut.replay.zip")
execute_process(COMMAND head -c ${half} "${replay}" OUTPUT_FILE "${cut}" RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cannot cut the replay")
endif()
run_client(3 out --replay "${cut}")
string(REGEX MATCHALL "client: [^\n]*" lines "${out_err}")
list(LENGTH lines count)
if(NOT out_err MATCHES "is cut|does not read" OR NOT count EQUAL 1)
  message(FATAL_ERROR "a cut replay:\n--- stdout:\n${out}\n--- stderr:\n${out_err}")
endif()

# Damaged content: a copy of the folder with one file cut in half gives one
# error line naming that file, no battle and no replay.
if(DEFINED CONTENT)
  set(damaged "${WORK}/damaged-content")
  file(COPY "${CONTENT}/" DESTINATION "${damaged}")
  set(missions "${damaged}/Assets/LogicResources/Runtime/Data/MissionsData.bytes")
  file(SIZE "${missions}" size)
  math(EXPR half "${size} / 2")
  execute_process(COMMAND head -c ${half} "${missions}" OUTPUT_FILE "${missions}.cut")
  file(RENAME "${missions}.cut" "${missions}")
  set(replays "${WORK}/damaged-replays")
  run_client(3 out --content "${damaged}" --replay-dir "${replays}")
  string(REGEX MATCHALL "ERROR[^\n]*" lines "${out_err}")
  list(LENGTH lines count)
  if(NOT out STREQUAL "" OR NOT count EQUAL 1 OR NOT out_err MATCHES "MissionsData.bytes")
    message(FATAL_ERROR "damaged content:\n--- stdout:\n${out}\n--- stderr:\n${out_err}")
  endif()
  file(GLOB written "${replays}/*")
  if(written)
    message(FATAL_ERROR "damaged content wrote a replay: ${written}")
  endif()
endif()
