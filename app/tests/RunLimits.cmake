# What a run and its replay stand on, from outside:
#   cmake -DCLIENT=<exe> -DPROBE=<client_probe> -DCOMPILER=<content_compiler> -DSOURCE=<content sources>
#         -DCONTENT=<compiled content> -DWORK=<folder> -P RunLimits.cmake
# - a replay carries its battle's time limit and plays under it: a 3600 s
#   battle plays back to its end, a 5 s one too, without --time-limit, which
#   goes with --replay as little as --seed does;
# - a replay that inflates past what its own head's limit allows is refused
#   at once, in little memory; an empty file and one without its gzip
#   trailer are refused, naming the file;
# - a compiled folder without its checksum list, with the list emptied or
#   lacking a file is refused in one line;
# - the battle's log goes to the log file of the data folder, stderr ending
#   with one line counting its errors;
# - --json to a path that cannot be written fails before the battle, an
#   option where a value is due is a bad argument, a folder that is not
#   there is named once;
# - a run stopped by SIGTERM leaves no hidden temporary file.
foreach(var CLIENT PROBE COMPILER SOURCE CONTENT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunLimits.cmake needs ${var}")
  endif()
endforeach()
set(RUN_TIMEOUT 1200)
include("${CMAKE_CURRENT_LIST_DIR}/ClientRun.cmake")
# The client's data folder (its log files) is the test's own.
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(log_file "${WORK}/data/hero.client/Logs/Log")

# The one line stderr holds, matched against `regex`.
function(expect_one_line what err regex)
  # Counted by their line ends: a list of the lines would split at ';'.
  string(REGEX REPLACE "[^\n]" "" ends "${err}")
  string(LENGTH "${ends}" count)
  if(NOT count EQUAL 1 OR NOT err MATCHES "${regex}")
    message(FATAL_ERROR "${what}: not one line matching '${regex}':\n${err}")
  endif()
endfunction()

# --- The battle's log ---------------------------------------------------------------
run_client(0 sample --clock 1767225600 --replay-dir "${WORK}/sample" --quiet --verbose)
set(sample_replay "${WORK}/sample/2026.01.01 00-00-00.replay.zip")
# The heroes' end-of-battle lines are logged at error level: the file has
# them, but they are the battle's report, not its faults, so a battle
# without faults ends without a closing line.
if(NOT sample_err STREQUAL "")
  message(FATAL_ERROR "a battle without faults has lines on stderr:\n${sample_err}")
endif()
file(READ "${log_file}" logged)
if(NOT logged MATCHES "ERROR:[^\n]*Hero: ")
  message(FATAL_ERROR "the log file lacks the battle's lines:\n${logged}")
endif()
if(NOT sample MATCHES "\nlog: ${log_file}\n$")
  message(FATAL_ERROR "--verbose does not name the log file:\n${sample}")
endif()
# The next run moves this one's file aside.
run_client(0 again --replay "${sample_replay}" --quiet)
if(NOT EXISTS "${log_file}001")
  message(FATAL_ERROR "the log files are not rotated")
endif()

# --- Arguments --------------------------------------------------------------------------
run_client(2 out --replay "${sample_replay}" --time-limit 5)
expect_one_line("--time-limit with --replay" "${out_err}" "no --time-limit with it")
run_client(2 out --replay "${sample_replay}" --seed -5)
expect_one_line("--seed with --replay" "${out_err}" "no --seed with it")
run_client(2 out --json --quiet)
expect_one_line("an option for a value" "${out_err}" "--json needs a file, not the option '--quiet'")
if(EXISTS "${WORK}/--quiet" OR EXISTS "--quiet")
  message(FATAL_ERROR "--json --quiet wrote a file")
endif()
run_client(2 out --json "${WORK}/no/such/folder/result.json" --replay-dir "${WORK}/json-replays")
expect_one_line("an unwritable --json" "${out_err}" "^client: the result cannot be written to '[^']*result.json': ")
if(EXISTS "${WORK}/json-replays")
  message(FATAL_ERROR "an unwritable --json played its battle first")
endif()
run_client(3 out --content "${WORK}/nowhere")
expect_one_line("a content folder that is not there" "${out_err}" "^client: there is no content folder '${WORK}/nowhere'\n$")

# --- Checksums ----------------------------------------------------------------------------
foreach(fault missing empty unlisted)
  set(folder "${WORK}/${fault}-sums")
  file(COPY "${CONTENT}/" DESTINATION "${folder}")
  if(fault STREQUAL "missing")
    file(REMOVE "${folder}/content.md5")
    set(expected "^client: the content folder '${folder}' does not load: content.md5: the checksum list is missing")
  elseif(fault STREQUAL "empty")
    file(WRITE "${folder}/content.md5" "")
    set(expected "^client: the content folder '${folder}' does not load: content.md5: the checksum list is empty")
  else()
    file(STRINGS "${folder}/content.md5" sums)
    list(FILTER sums EXCLUDE REGEX "MissionsData.bytes$")
    list(JOIN sums "\n" kept)
    file(WRITE "${folder}/content.md5" "${kept}\n")
    set(expected "^client: the content folder '${folder}' does not load: [^\n]*MissionsData.bytes: [^\n]*the file is not in content.md5")
  endif()
  run_client(3 out --content "${folder}" --replay-dir "${WORK}/${fault}-replays")
  expect_one_line("a checksum list ${fault}" "${out_err}" "${expected}")
endforeach()

# --- A formula that fails in the battle ----------------------------------------------------
# It compiles (what fails depends on the caster), then fails at every
# shield bash: the run names it and counts it, and so does its JSON.
set(failing_source "${WORK}/failing-source")
file(COPY "${SOURCE}/" DESTINATION "${failing_source}")
set(failing "0 - caster.AttackDamage * 0.5 + sign(sqrt(0 - caster.AttackDamage))")
file(READ "${failing_source}/Algorithms.xml" algorithms)
string(REPLACE "0 - caster.AttackDamage * 0.5" "${failing}" algorithms "${algorithms}")
file(WRITE "${failing_source}/Algorithms.xml" "${algorithms}")
execute_process(COMMAND "${COMPILER}" "${failing_source}" "${WORK}/failing-content" RESULT_VARIABLE code
                ERROR_VARIABLE compiled)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the failing formula does not compile: ${compiled}")
endif()
execute_process(COMMAND "${CLIENT}" --content "${WORK}/failing-content" --replay-dir "${WORK}/failing-replays" --quiet
                        --json "${WORK}/failing.json"
                OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 1200)
string(REPLACE "*" "\\*" failing_regex "${failing}")
string(REPLACE "(" "\\(" failing_regex "${failing_regex}")
string(REPLACE ")" "\\)" failing_regex "${failing_regex}")
string(REPLACE "+" "\\+" failing_regex "${failing_regex}")
if(NOT err MATCHES "client: the formula '${failing_regex}' failed ([0-9]+) times in the battle
[0-9]+ errors in the battle log: ")
  message(FATAL_ERROR "the failing formula is not named:
${err}")
endif()
set(failures "${CMAKE_MATCH_1}")
file(READ "${WORK}/failing.json" document)
string(JSON json_formula GET "${document}" battle_log failed_formulas 0 formula)
string(JSON json_failures GET "${document}" battle_log failed_formulas 0 failures)
if(NOT json_formula STREQUAL failing OR NOT json_failures EQUAL failures OR failures LESS 1)
  message(FATAL_ERROR "the JSON does not name the failing formula:
${document}")
endif()

# --- Time limits -------------------------------------------------------------------------
# A battle that runs to its time limit: the boss's group spawns no wave, and
# the mission waits for the boss (the compiler warns of it).
set(long_source "${WORK}/long-source")
file(COPY "${SOURCE}/" DESTINATION "${long_source}")
file(READ "${long_source}/maps/MossbankFord.xml" map)
string(FIND "${map}" "bog_tyrant" at)
string(SUBSTRING "${map}" 0 ${at} before)
string(SUBSTRING "${map}" ${at} -1 after)
string(REPLACE "<int name=\"WavesCountLimit\" value=\"1\"/>" "<int name=\"WavesCountLimit\" value=\"0\"/>" after "${after}")
file(WRITE "${long_source}/maps/MossbankFord.xml" "${before}${after}")
set(long "${WORK}/long-content")
execute_process(COMMAND "${COMPILER}" "${long_source}" "${long}" RESULT_VARIABLE code ERROR_VARIABLE warned)
if(NOT code EQUAL 0 OR NOT warned MATCHES "long-source/maps/MossbankFord.xml:[0-9]+: MapData: warning: a WavesCountLimit of 0")
  message(FATAL_ERROR "the long content: exit ${code}\n${warned}")
endif()

foreach(limit 3600 5)
  run_client(1 live --content "${long}" --time-limit ${limit} --clock 1767225601 --replay-dir "${WORK}/limit-${limit}"
             --quiet)
  set(recorded "${WORK}/limit-${limit}/2026.01.01 00-00-01.replay.zip")
  math(EXPR ticks "${limit} * 20")
  if(NOT live MATCHES "result: time limit, [0-9]+ of [0-9]+ stars, finish TimeLimit, ${limit}\\.000 s, ${ticks} ticks\n")
    message(FATAL_ERROR "a battle of ${limit} s:\n${live}")
  endif()
  # Played back without --time-limit: under its own, to its end, verified.
  run_client(1 played --content "${long}" --replay "${recorded}" --quiet)
  if(NOT played STREQUAL live OR played_err MATCHES "client: ")
    message(FATAL_ERROR "the replay of ${limit} s:\n--- live:\n${live}\n--- played:\n${played}\n${played_err}")
  endif()
endforeach()

# --- Damaged and oversized replays --------------------------------------------------------
file(WRITE "${WORK}/empty.replay.zip" "")
run_client(3 out --replay "${WORK}/empty.replay.zip")
expect_one_line("an empty replay" "${out_err}"
                "^client: the replay '${WORK}/empty.replay.zip' does not read: the file is empty \\(0 bytes\\)\n$")
file(SIZE "${sample_replay}" size)
math(EXPR shorter "${size} - 8")
execute_process(COMMAND head -c ${shorter} "${sample_replay}" OUTPUT_FILE "${WORK}/trailerless.replay.zip")
run_client(3 out --replay "${WORK}/trailerless.replay.zip")
expect_one_line("a replay without its trailer" "${out_err}" "does not read: the file ends before its gzip trailer")

# A replay of the sample battle recorded at the largest limit (its head
# says 3600 s), then 1 GiB of zero bytes, in a file of about 1 MB: refused
# at its head's bound, in less than 64 MiB above what a refused empty file
# takes.
run_client(0 out --time-limit 3600 --clock 1767225602 --replay-dir "${WORK}/bomb-source" --quiet)
set(bomb "${WORK}/bomb.replay.zip")
execute_process(COMMAND "${PROBE}" bomb "${WORK}/bomb-source/2026.01.01 00-00-02.replay.zip" "${bomb}" 1024
                RESULT_VARIABLE code)
file(SIZE "${bomb}" bomb_size)
if(NOT code EQUAL 0 OR bomb_size GREATER 1500000)
  message(FATAL_ERROR "the bomb: exit ${code}, ${bomb_size} bytes")
endif()
function(peak_of out_var expect_code)
  execute_process(COMMAND "${PROBE}" run -- "${CLIENT}" ${ARGN} OUTPUT_VARIABLE probed ERROR_VARIABLE err
                  RESULT_VARIABLE code TIMEOUT 1200)
  if(NOT code EQUAL 0 OR NOT probed MATCHES "peak_kib=([0-9]+) exit=${expect_code} ")
    message(FATAL_ERROR "client ${ARGN}: ${probed}\n${err}")
  endif()
  set(${out_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${out_var}_err "${err}" PARENT_SCOPE)
endfunction()
peak_of(empty_peak 3 --content "${long}" --replay "${WORK}/empty.replay.zip")
peak_of(bomb_peak 3 --content "${long}" --replay "${bomb}")
expect_one_line("the bomb" "${bomb_peak_err}" "does not read: more [a-zA-Z ]+ records than a battle of 3600 s writes")
math(EXPR above "${bomb_peak} - ${empty_peak}")
if(above GREATER 65536)
  message(FATAL_ERROR "the bomb took ${above} KiB above an empty file (${bomb_peak} KiB in all)")
endif()

# --- SIGTERM ----------------------------------------------------------------------------
# Stopped while it writes its replay: the hidden file goes with it.
set(stopped "${WORK}/stopped")
file(MAKE_DIRECTORY "${stopped}")
execute_process(COMMAND "${PROBE}" run --term-on-part "${stopped}" -- "${CLIENT}" --content "${long}" --time-limit 3600
                        --replay-dir "${stopped}" --quiet
                OUTPUT_VARIABLE probed ERROR_QUIET RESULT_VARIABLE code TIMEOUT 1200)
file(GLOB left "${stopped}/.*" "${stopped}/*")
if(NOT code EQUAL 0 OR NOT probed MATCHES "signal=15" OR left)
  message(FATAL_ERROR "a run stopped by SIGTERM: ${probed}, left: ${left}")
endif()
