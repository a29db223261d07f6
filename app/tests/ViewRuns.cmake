# The battle in pictures from the command line:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -DSOURCE=<app source folder> -P ViewRuns.cmake
# Bad folders, sizes and combinations stop the client with one error line
# and exit 2 before anything is written; --frames plays through the
# session and writes the frames beside the session's lines, neither logging
# an ERROR line but the heroes' battle-end lines nor a term without its text
# (in English and in German); without its font it says so once and draws on; --window
# with no display says so once and exits 2.
if(NOT DEFINED CLIENT OR NOT DEFINED WORK OR NOT DEFINED SOURCE)
  message(FATAL_ERROR "ViewRuns.cmake needs CLIENT, WORK and SOURCE")
endif()
set(RUN_PROGRAM "")
set(RUN_TIMEOUT 600)
include("${CMAKE_CURRENT_LIST_DIR}/ClientRun.cmake")

# One "client:" line on stderr matching `pattern`, nothing on stdout, no replay.
function(refused pattern replays)
  run_client(2 out ${ARGN})
  string(REGEX MATCHALL "(^|\n)client: " lines "${out_err}")
  list(LENGTH lines count)
  if(NOT out STREQUAL "" OR NOT count EQUAL 1 OR NOT out_err MATCHES "${pattern}")
    message(FATAL_ERROR "${ARGN}: expected one error line matching '${pattern}'\n--- stdout:\n${out}\n--- stderr:\n${out_err}")
  endif()
  if(EXISTS "${replays}")
    message(FATAL_ERROR "${ARGN}: wrote ${replays}")
  endif()
endfunction()

set(r "${WORK}/replays")
refused("parent '[^']*/nowhere' does not exist" "${r}" "${CLIENT}" --frames "${WORK}/nowhere/frames" --replay-dir "${r}")
refused("'[^']*CMakeLists.txt' is a file" "${r}" "${CLIENT}" --frames "${SOURCE}/CMakeLists.txt" --replay-dir "${r}")
refused("cannot write frames into '/proc'" "${r}" "${CLIENT}" --frames /proc --replay-dir "${r}")
foreach(size 0x720 -5x10 1280x-1 textxfoo 1280 8193x100 100x8193 "")
  refused("--size needs" "${r}" "${CLIENT}" --frames "${WORK}/sized" --size "${size}" --replay-dir "${r}")
endforeach()
refused("--frame-every needs" "${r}" "${CLIENT}" --frames "${WORK}/every" --frame-every 0 --replay-dir "${r}")
refused("--frame-every goes with --frames" "${r}" "${CLIENT}" --frame-every 3 --replay-dir "${r}")
refused("one at a time" "${r}" "${CLIENT}" --window --frames "${WORK}/both" --replay-dir "${r}")
refused("--selftest runs alone" "${r}" "${CLIENT}" --selftest --frames "${WORK}/selftest")
foreach(folder sized every both selftest)
  if(EXISTS "${WORK}/${folder}")
    message(FATAL_ERROR "a refused run made ${WORK}/${folder}")
  endif()
endforeach()
refused("--window cannot open a window: no display" "${r}"
        ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
        "${CLIENT}" --window --replay-dir "${r}")

# Frames of the whole battle every 100 ticks, with today's lines.
run_client(0 framed "${CLIENT}" --frames "${WORK}/frames" --frame-every 100 --size 320x180 --clock 1767225600
           --replay-dir "${WORK}/framed-replays")
if(NOT framed MATCHES "(^|\n)result: [^\n]*, ([0-9]+) ticks\n")
  message(FATAL_ERROR "no result line:\n${framed}")
endif()
string(REGEX MATCH "result: [^\n]*, ([0-9]+) ticks\n" ignored "${framed}")
# A frame every 100 ticks, and the after-battle window's at the same pace:
# one within its 3 s of the 5 s pace, unless the last tick drew it already.
math(EXPR frames "(${CMAKE_MATCH_1} + 99) / 100")
file(GLOB written "${WORK}/frames/*")
list(LENGTH written count)
if(NOT count EQUAL frames OR NOT EXISTS "${WORK}/frames/frame_000001.png")
  message(FATAL_ERROR "${count} files in ${WORK}/frames, expected ${frames} frames: ${written}")
endif()
file(READ "${WORK}/frames/frame_000001.png" head LIMIT 8 HEX)
if(NOT head STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "frame_000001.png is no PNG file: ${head}")
endif()
# The same lines as the session unseen: the view only reads the battle.
run_client(0 plain "${CLIENT}" --session --clock 1767225600 --replay-dir "${WORK}/plain-replays")
string(REGEX REPLACE "replay: [^\n]*" "" framed_lines "${framed}")
string(REGEX REPLACE "replay: [^\n]*" "" plain_lines "${plain}")
if(NOT framed_lines STREQUAL plain_lines)
  message(FATAL_ERROR "frames changed the battle's lines:\n--- framed:\n${framed}\n--- plain:\n${plain}")
endif()
# Both log no ERROR line but the battle's end of each hero: the view runs
# without the bundles and asks no resource system for its windows' images.
foreach(run framed plain)
  string(REGEX MATCHALL "ERROR: [^\n]*" errors "${${run}_err}")
  list(FILTER errors EXCLUDE REGEX "^ERROR: \"Hero: [0-9]+, Health: ")
  if(errors)
    message(FATAL_ERROR "the ${run} run logged errors:\n${${run}_err}")
  endif()
endforeach()

# Every text the battle's windows show has a term in the run's language,
# English and German alike: no run tells of a missing one.
run_client(0 german ${CMAKE_COMMAND} -E env LC_ALL=de_DE.UTF-8 "${CLIENT}" --session --clock 1767225600
           --replay-dir "${WORK}/german-replays")
foreach(run framed plain german)
  if(${run}_err MATCHES "Localization: the term '[^']*' has no text")
    message(FATAL_ERROR "the ${run} run showed a term without its text:\n${${run}_err}")
  endif()
endforeach()

# Without its font: one line, then the frames without text.
run_client(0 fontless "${CLIENT}" --frames "${WORK}/fontless" --frame-every 400 --size 160x90 --font "${WORK}/no.ttf"
           --clock 1767225600 --replay-dir "${WORK}/fontless-replays")
string(REGEX MATCHALL "(^|\n)client: " lines "${fontless_err}")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT fontless_err MATCHES "cannot open font '[^']*no.ttf'")
  message(FATAL_ERROR "a missing font:\n${fontless_err}")
endif()
if(NOT EXISTS "${WORK}/fontless/frame_000001.png" OR NOT fontless MATCHES "\ndigest: ")
  message(FATAL_ERROR "a missing font stopped the frames:\n${fontless}")
endif()
