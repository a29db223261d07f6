# The scripted player of content/input/ plays the sample mission unseen:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -DSCRIPT=<input file> -P ScriptedPlayer.cmake
# It takes the Warden at the start and wins with two stars or more, the
# Warden casting each of its abilities; the hero stays in the player's hand
# to the end and every cast the Warden made came from the player's input
# (the bot was off: the trusted side counts no cast the input did not
# send); the battle is not the bots' own; its replay verifies by itself
# (no --session); and a script with a bad line stops before the battle
# with its line named.
if(NOT DEFINED CLIENT OR NOT DEFINED WORK OR NOT DEFINED SCRIPT)
  message(FATAL_ERROR "ScriptedPlayer.cmake needs CLIENT, WORK and SCRIPT")
endif()
set(RUN_DIR "${WORK}")
set(RUN_TIMEOUT 600)
include("${CMAKE_CURRENT_LIST_DIR}/ClientRun.cmake")

run_client(0 played --input "${SCRIPT}" --verbose --clock 1767225600 --replay-dir "${WORK}/replays")
if(NOT played MATCHES "\nresult: victory, ([0-9]+) of 3 stars, ")
  message(FATAL_ERROR "the scripted player did not win:\n${played}")
endif()
if(CMAKE_MATCH_1 LESS 2)
  message(FATAL_ERROR "the scripted player won with ${CMAKE_MATCH_1} stars, not two or more:\n${played}")
endif()
if(NOT played MATCHES "\n +0\\.[0-9][0-9][0-9] s  player  Warden \\(([0-9]+)\\) in the player's hand\n")
  message(FATAL_ERROR "the Warden did not come into the player's hand at the start:\n${played}")
endif()
set(warden "${CMAKE_MATCH_1}")
if(played MATCHES "back to its bot")
  message(FATAL_ERROR "the Warden went back to its bot:\n${played}")
endif()
if(NOT played MATCHES "player  the player's input sent ([0-9]+) moves \\([0-9]+ with a jump\\) and ([0-9]+) casts\n")
  message(FATAL_ERROR "no line of what the player's input sent:\n${played}")
endif()
set(sentCasts "${CMAKE_MATCH_2}")
if(NOT played MATCHES "\nunit \\| Warden \\(${warden}\\) +\\|[^\n]*\\| ([^|\n]+)\n")
  message(FATAL_ERROR "no row of the Warden in the unit table:\n${played}")
endif()
set(casts "${CMAKE_MATCH_1}")
set(total 0)
foreach(ability Cleave ShieldBash)
  if(NOT casts MATCHES "(^| )${ability} ([0-9]+)")
    message(FATAL_ERROR "the Warden never cast ${ability}: ${casts}")
  endif()
  math(EXPR total "${total} + ${CMAKE_MATCH_2}")
endforeach()
if(total GREATER sentCasts)
  message(FATAL_ERROR "the Warden cast ${total} times, the player's input sent ${sentCasts}: its bot cast too")
endif()

# The bots alone play another battle.
run_client(0 bots --session --quiet --clock 1767225600 --replay-dir "${WORK}/bots")
string(REGEX MATCH "\ndigest: [0-9a-f]+" botsDigest "${bots}")
string(REGEX MATCH "\ndigest: [0-9a-f]+" playedDigest "${played}")
if(playedDigest STREQUAL "" OR playedDigest STREQUAL botsDigest)
  message(FATAL_ERROR "the scripted battle is the bots' own (${playedDigest})")
endif()

# The replay verifies by itself, to the same result and digest.
set(replay "${WORK}/replays/2026.01.01 00-00-00.replay.zip")
if(NOT EXISTS "${replay}")
  message(FATAL_ERROR "no replay at ${replay}:\n${played}")
endif()
run_client(0 back --replay "${replay}" --quiet)
string(REGEX MATCH "\ndigest: [0-9a-f]+" backDigest "${back}")
if(NOT backDigest STREQUAL playedDigest)
  message(FATAL_ERROR "the replay played back to ${backDigest}, not ${playedDigest}:\n${back}\n${back_err}")
endif()

# A bad line stops the run before the battle, naming the line.
file(WRITE "${WORK}/bad.input" "0.5 key down D\n1.0 button down shield\n")
run_client(2 bad --input "${WORK}/bad.input")
if(NOT bad_err MATCHES "bad\\.input:2: no control 'shield'" OR NOT bad STREQUAL "")
  message(FATAL_ERROR "the bad line was not named:\n--- stdout:\n${bad}\n--- stderr:\n${bad_err}")
endif()
file(WRITE "${WORK}/back.input" "2 key down D\n1 key up D\n")
run_client(2 backwards --input "${WORK}/back.input")
if(NOT backwards_err MATCHES "back\\.input:2: the time goes back")
  message(FATAL_ERROR "the time going back was not named:\n${backwards_err}")
endif()
run_client(2 withReplay --input "${SCRIPT}" --replay "${replay}")
