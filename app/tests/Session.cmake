# The mission through the client's battle session:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -P Session.cmake
# It prints the lines of a battle (progress, result, heroes, teams, the unit
# table, the digest, the replay); the same seed prints the same lines
# whatever the frame length that still runs a tick per frame; its replay
# plays back to the same lines, with --session or without (the replay
# says how it was recorded); a
# time limit ends it unfinished with exit 1; the local server plays the same
# battle; --verbose prints the timeline the plain run prints.
if(NOT DEFINED CLIENT OR NOT DEFINED WORK)
  message(FATAL_ERROR "Session.cmake needs CLIENT and WORK")
endif()
set(RUN_DIR "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/ClientRun.cmake")

# The local server's pooled messages go back to the thread that made them.
function(check_pools text who)
  if(text MATCHES "Incorrect pool usage|not collected properly")
    message(FATAL_ERROR "${who} released pooled objects on another thread:\n${text}")
  endif()
endfunction()

# The lines every battle run prints: progress first, a result, the heroes
# and the unit table.
function(check_battle_lines text who)
  if(NOT text MATCHES "^battle 10\\.0 s \\| team 1: [0-9]+ alive, [0-9]+ health \\| team 2: ")
    message(FATAL_ERROR "${who} printed no progress line first:\n${text}")
  endif()
  if(NOT text MATCHES "\nresult: (victory|defeat|draw), [0-9]+ of [0-9]+ stars, finish [A-Za-z]+, [0-9]+\\.[0-9][0-9][0-9] s, [0-9]+ ticks\n")
    message(FATAL_ERROR "${who} printed no result line:\n${text}")
  endif()
  if(NOT text MATCHES "\nhero [^\n]+\n" OR NOT text MATCHES "\nunit \\| unit +\\| team \\| dealt ")
    message(FATAL_ERROR "${who} printed no heroes or unit table:\n${text}")
  endif()
endfunction()

set(replay "${WORK}/replays/2026.01.01 00-00-00.replay.zip")
run_client(0 live --session --seed 7 --clock 1767225600 --replay-dir "${WORK}/replays")
check_battle_lines("${live}" "the session")
if(NOT live MATCHES "\ndigest: [0-9a-f]+\nreplay: [^\n]+\n$")
  message(FATAL_ERROR "no digest and replay lines at the end:\n${live}")
endif()
if(NOT EXISTS "${replay}")
  message(FATAL_ERROR "no replay at ${replay}:\n${live}")
endif()
run_client(0 played --session --replay "${replay}")
if(NOT played STREQUAL live)
  message(FATAL_ERROR "the session replay printed other lines:\n--- live:\n${live}\n--- replay:\n${played}")
endif()
# The replay says how it was recorded: without --session it plays back
# through the session all the same.
run_client(0 byItself --replay "${replay}")
if(NOT byItself STREQUAL live)
  message(FATAL_ERROR "the session replay played without --session printed other lines:\n--- live:\n${live}\n--- replay:\n${byItself}")
endif()

# The seed reaches the battle: the same seed plays the same battle, also
# with 20 ms frames (at most one tick a frame, so the same ticks).
run_client(0 again --session --seed 7 --clock 1767225600 --replay-dir "${WORK}/again")
string(REPLACE "${WORK}/again/" "${WORK}/replays/" again "${again}")
if(NOT again STREQUAL live)
  message(FATAL_ERROR "the same seed printed other lines:\n--- first:\n${live}\n--- second:\n${again}")
endif()
run_client(0 quick --session --seed 7 --frame-ms 20 --quiet --clock 1767225600 --replay-dir "${WORK}/quick")
string(REGEX REPLACE "^(battle [^\n]*\n)+" "" expected "${live}")
string(REPLACE "${WORK}/replays/" "${WORK}/quick/" expected "${expected}")
if(NOT quick STREQUAL expected)
  message(FATAL_ERROR "20 ms frames printed other lines:\n--- 50 ms:\n${expected}\n--- 20 ms:\n${quick}")
endif()

run_client(1 limited --session --time-limit 5 --quiet --replay-dir "${WORK}/limited")
if(NOT limited MATCHES "^result: time limit, ")
  message(FATAL_ERROR "no time-limit result:\n${limited}")
endif()

# A replay of the plain run is not played through the session.
run_client(0 plain --quiet --clock 1767225600 --replay-dir "${WORK}/plain")
run_client(3 mixed --session --replay "${WORK}/plain/2026.01.01 00-00-00.replay.zip")

# The session plays the battle the plain run plays: it ends on the same
# tick with the same result and heroes (the unit ids of the table may
# differ, the client world takes ids of its own).
run_client(0 plainSeven --quiet --verbose --seed 7 --clock 1767225600 --replay-dir "${WORK}/plainSeven")
foreach(pattern "result: [^\n]+" "hero [^\n]+\n(hero [^\n]+\n)*")
  string(REGEX MATCH "${pattern}" fromPlain "${plainSeven}")
  string(REGEX MATCH "${pattern}" fromSession "${live}")
  if(fromPlain STREQUAL "" OR NOT fromPlain STREQUAL fromSession)
    message(FATAL_ERROR "the session ended otherwise than the plain run:\n--- plain:\n${plainSeven}\n--- session:\n${live}")
  endif()
endforeach()

# With --verbose both print the battle's timeline first: the same spawns,
# deaths, quest changes and dialogs at the same times, unit ids aside.
function(timeline_of text out_var)
  string(FIND "${text}" "\nresult: " end)
  if(NOT text MATCHES "^timeline:\n" OR end LESS 0)
    message(FATAL_ERROR "no timeline before the result:\n${text}")
  endif()
  string(SUBSTRING "${text}" 0 ${end} lines)
  string(REGEX REPLACE "\\(([0-9]+)\\)" "(id)" lines "${lines}")
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()
run_client(0 liveVerbose --session --quiet --verbose --seed 7 --clock 1767225600 --replay-dir "${WORK}/verbose")
timeline_of("${plainSeven}" plainTimeline)
timeline_of("${liveVerbose}" sessionTimeline)
foreach(kind spawn death quest)
  if(NOT sessionTimeline MATCHES "\n +[0-9]+\\.[0-9][0-9][0-9] s  ${kind} ")
    message(FATAL_ERROR "the session's timeline has no ${kind} line:\n${liveVerbose}")
  endif()
endforeach()
if(NOT sessionTimeline STREQUAL plainTimeline)
  message(FATAL_ERROR "the session's timeline differs from the plain run's:\n--- plain:\n${plainTimeline}\n--- session:\n${sessionTimeline}")
endif()
# The rest of the verbose run is the run's own lines.
string(REGEX REPLACE "^(battle [^\n]*\n)+" "" liveQuiet "${live}")
string(FIND "${liveVerbose}" "result: " resultAt)
string(SUBSTRING "${liveVerbose}" ${resultAt} -1 verboseRest)
string(REPLACE "${WORK}/verbose/" "${WORK}/replays/" verboseRest "${verboseRest}")
# --verbose ends with the log file's path.
string(REGEX REPLACE "log: [^\n]*\n$" "" verboseRest "${verboseRest}")
if(NOT verboseRest STREQUAL liveQuiet)
  message(FATAL_ERROR "--verbose changed the session's other lines:\n--- plain:\n${liveQuiet}\n--- verbose:\n${verboseRest}")
endif()

# The trusted world on the local battle server's logic thread: the same
# battle as in process, line for line, without the replay line (the logic
# thread's battle writes none). Its result follows the seed, not the two
# threads' timing: a second run, and one of 20 ms frames, print the same
# lines.
run_client(0 server --session --local-server --seed 7 --clock 1767225600)
check_battle_lines("${server}" "the local server")
string(REGEX REPLACE "replay: [^\n]+\n$" "" inProcess "${live}")
if(NOT server STREQUAL inProcess)
  message(FATAL_ERROR "the local server played another battle than in process:\n--- in process:\n${inProcess}\n--- local server:\n${server}")
endif()
check_pools("${server_err}" "the local server")
run_client(0 serverAgain --session --local-server --seed 7 --clock 1767225600)
if(NOT serverAgain STREQUAL server)
  message(FATAL_ERROR "the local server printed other lines the second time:\n--- first:\n${server}\n--- second:\n${serverAgain}")
endif()
run_client(0 serverQuick --session --local-server --seed 7 --frame-ms 20 --quiet --clock 1767225600)
string(REGEX REPLACE "^(battle [^\n]*\n)+" "" serverExpected "${server}")
if(NOT serverQuick STREQUAL serverExpected)
  message(FATAL_ERROR "the local server with 20 ms frames printed other lines:\n--- 50 ms:\n${serverExpected}\n--- 20 ms:\n${serverQuick}")
endif()
# Stopped by the time limit, its logic thread still takes its messages back.
run_client(1 serverLimited --session --local-server --time-limit 5 --quiet)
if(NOT serverLimited MATCHES "^result: time limit, ")
  message(FATAL_ERROR "no time-limit result from the local server:\n${serverLimited}")
endif()
check_pools("${serverLimited_err}" "the local server stopped by its time limit")
