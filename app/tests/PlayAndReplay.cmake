# Plays the sample mission, then its replay, then damaged copies of it:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -P PlayAndReplay.cmake
# The battle exits 0 with a result; the replay exits 0 with the same lines;
# a replay that is not one exits 3 with one error line and no battle lines.
if(NOT DEFINED CLIENT OR NOT DEFINED WORK)
  message(FATAL_ERROR "PlayAndReplay.cmake needs CLIENT and WORK")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/ClientRun.cmake")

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
  string(REGEX MATCHALL "client: [^\n]*" lines "${out_err}")
  list(LENGTH lines count)
  if(NOT out STREQUAL "" OR NOT count EQUAL 1 OR NOT out_err MATCHES "MissionsData.bytes")
    message(FATAL_ERROR "damaged content:\n--- stdout:\n${out}\n--- stderr:\n${out_err}")
  endif()
  file(GLOB written "${replays}/*")
  if(written)
    message(FATAL_ERROR "damaged content wrote a replay: ${written}")
  endif()
endif()

# The replay line is one shell word: its path holds spaces, so it is quoted.
string(REGEX MATCH "\nreplay: ([^\n]*)\n$" found "${live}")
if(NOT CMAKE_MATCH_1 STREQUAL "'${replay}'")
  message(FATAL_ERROR "the replay path is not quoted for a shell: ${CMAKE_MATCH_1}")
endif()

# A second run of the same second never replaces the first replay.
file(MD5 "${replay}" first_md5)
run_client(0 again --clock 1767225600 --replay-dir "${WORK}" --quiet)
set(second "${WORK}/2026.01.01 00-00-00 (2).replay.zip")
string(FIND "${again}" "\nreplay: '${second}'\n" at)
if(NOT EXISTS "${second}" OR at LESS 0)
  message(FATAL_ERROR "the second replay is not beside the first:\n${again}")
endif()
file(MD5 "${replay}" first_again)
if(NOT first_md5 STREQUAL first_again)
  message(FATAL_ERROR "the first replay was overwritten")
endif()

# Two runs at once into one folder leave two whole replays, each of which
# plays back verified.
set(parallel "${WORK}/parallel")
file(MAKE_DIRECTORY "${parallel}")
# Through a shell, not a pipeline of two commands: the second would hold the
# first's output and its exit would cut the first short with SIGPIPE.
execute_process(COMMAND sh -c [=[
"$1" --clock 1767225600 --replay-dir "$2" --quiet >/dev/null 2>&1 &
first=$!
"$1" --clock 1767225600 --replay-dir "$2" --quiet >/dev/null 2>&1
second=$?
wait "$first"
printf '%s;%s' "$?" "$second"
]=] sh "${CLIENT}" "${parallel}"
                OUTPUT_VARIABLE codes TIMEOUT 300)
if(NOT codes STREQUAL "0;0")
  message(FATAL_ERROR "two runs at once: exit codes ${codes}")
endif()
file(GLOB parallel_replays "${parallel}/*.replay.zip")
file(GLOB parallel_left "${parallel}/.*")
list(LENGTH parallel_replays count)
if(NOT count EQUAL 2 OR parallel_left)
  message(FATAL_ERROR "two runs at once left: ${parallel_replays} ${parallel_left}")
endif()
foreach(one IN LISTS parallel_replays)
  run_client(0 out --replay "${one}" --quiet)
endforeach()

# --json writes the whole result, with the digest and the replay printed.
set(json "${WORK}/result.json")
run_client(0 out --replay "${replay}" --quiet --json "${json}")
file(READ "${json}" document)
string(REGEX MATCH "\ndigest: ([0-9a-f]+)\n" found "${out}")
set(digest "${CMAKE_MATCH_1}")
string(JSON json_digest GET "${document}" digest)
string(JSON json_replay GET "${document}" replay)
string(JSON json_units LENGTH "${document}" units)
string(JSON json_dealt GET "${document}" units 0 damage_dealt)
if(NOT json_digest STREQUAL digest OR NOT json_replay STREQUAL replay OR json_units LESS 4 OR json_dealt LESS_EQUAL 0)
  message(FATAL_ERROR "the JSON result does not hold the run:\n${document}")
endif()

# --verbose adds the timeline before the result lines, which stay as they are.
run_client(0 verbose --replay "${replay}" --quiet --verbose)
if(NOT verbose MATCHES "^timeline:\n( +[0-9]+\\.[0-9][0-9][0-9] s  (spawn|wave|death|quest|dialog) [^\n]*\n)+result: ")
  message(FATAL_ERROR "no timeline:\n${verbose}")
endif()
string(FIND "${verbose}" "${quiet}" at)
if(at LESS 0)
  message(FATAL_ERROR "--verbose changed the result lines:\n${verbose}")
endif()

if(DEFINED CONTENT)
  # A replay of other content: the same folder with the map changed (still
  # a map, and its checksum in the list made anew so that the folder loads)
  # is refused before a tick plays.
  set(other "${WORK}/other-content")
  file(COPY "${CONTENT}/" DESTINATION "${other}")
  set(moved_map "Assets/LogicResources/Runtime/Data/Maps/MossbankFord.xml")
  file(APPEND "${other}/${moved_map}" "<!-- moved -->\n")
  file(MD5 "${other}/${moved_map}" moved_md5)
  file(STRINGS "${other}/content.md5" sums)
  set(rewritten "")
  foreach(sum IN LISTS sums)
    if(sum MATCHES "  ${moved_map}$")
      set(sum "${moved_md5}  ${moved_map}")
    endif()
    string(APPEND rewritten "${sum}\n")
  endforeach()
  file(WRITE "${other}/content.md5" "${rewritten}")
  run_client(3 out --replay "${replay}" --content "${other}")
  if(NOT out STREQUAL "" OR NOT out_err MATCHES "does not fit this content: the replay was recorded with other content")
    message(FATAL_ERROR "a replay of other content:\n--- stdout:\n${out}\n--- stderr:\n${out_err}")
  endif()

  # A compiled file garbled after the compile (16 bytes) or emptied: one
  # error line naming it, no battle.
  foreach(fault garbled empty)
    set(folder "${WORK}/${fault}-content")
    file(COPY "${CONTENT}/" DESTINATION "${folder}")
    set(blob "${folder}/Assets/LogicResources/Runtime/Logic/Blobs/algorithms.bytes")
    if(fault STREQUAL "garbled")
      # 16 bytes in the middle set to 0xFF, in place.
      file(SIZE "${blob}" size)
      math(EXPR middle "${size} / 2")
      execute_process(COMMAND sh -c "printf '\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377\\377' | dd of='${blob}' bs=1 seek=${middle} conv=notrunc status=none"
                      RESULT_VARIABLE code)
      if(NOT code EQUAL 0)
        message(FATAL_ERROR "cannot garble ${blob}")
      endif()
      set(expected "algorithms.bytes.*the file is damaged")
    else()
      file(WRITE "${blob}" "")
      set(expected "algorithms.bytes.*the file is empty")
    endif()
    run_client(3 out --content "${folder}" --replay-dir "${WORK}/${fault}-replays")
    string(REGEX MATCHALL "client: [^\n]*" lines "${out_err}")
    list(LENGTH lines count)
    if(NOT out STREQUAL "" OR NOT count EQUAL 1 OR NOT out_err MATCHES "${expected}")
      message(FATAL_ERROR "${fault} content:\n--- stdout:\n${out}\n--- stderr:\n${out_err}")
    endif()
  endforeach()
endif()

# The seed draws the sample content's chances (critical cleaves, the spread
# of arrows and bites): another seed plays another battle, and each seed
# plays its battle again the same.
function(digest_of out_var)
  run_client(0 out ${ARGN} --quiet --replay-dir "${WORK}/seeds")
  string(REGEX MATCH "\ndigest: ([0-9a-f]+)\n" found "${out}")
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
digest_of(seed1 --seed 1 --clock 1767225600)
digest_of(seed2 --seed 2 --clock 1767225600)
digest_of(seed2_again --seed 2 --clock 1767225600)
if(seed1 STREQUAL seed2 OR NOT seed2 STREQUAL seed2_again OR seed1 STREQUAL "")
  message(FATAL_ERROR "seeds: 1 gives ${seed1}, 2 gives ${seed2} and then ${seed2_again}")
endif()
