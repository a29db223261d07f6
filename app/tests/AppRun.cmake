# The whole client against its offline servers on loopback:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -P AppRun.cmake
# --app prints one line per state switch from Start to the lobby and the
# quit, the login, the meta connection, the lobby's items, wallet, story and
# open windows, the battle with its result lines and the table of every
# unit, the meta server's answer to its result (offline none is sent) and
# the rewards collected, the inventory back in the lobby; it exits 0,
# leaves nothing on stdout but these lines and logs no ERROR line but the
# heroes' battle-end lines. Twice on one data folder the second run is the
# same player, downloads nothing and finds the first run's reward and
# progress where it left them; a data folder whose kept state is damaged
# or of another version, or that cannot be made, stops the run with one
# line and is left as it was, and --reset starts afresh with the old state
# kept aside. --app --offline reaches the lobby on the sample inventory
# without the account and meta servers; a developers build takes the
# custom settings offered at the first authorization and opens the cheat
# menu in the lobby, online and offline; an alert (a login the service
# refuses) fails the run; the mode's options refuse the battle's.
if(NOT DEFINED CLIENT OR NOT DEFINED WORK)
  message(FATAL_ERROR "AppRun.cmake needs CLIENT and WORK")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# A run logs no ERROR line but the battle's end of each hero ("Hero: <id>,
# Health: ..."): no asset missing from the bundles, no ability missing from
# the content, no reply that does not read.
function(no_errors label err)
  string(REGEX MATCHALL "ERROR: [^\n]*" errors "${err}")
  list(FILTER errors EXCLUDE REGEX "^ERROR: \"Hero: [0-9]+, Health: ")
  if(errors)
    string(REPLACE ";" "\n" errors "${errors}")
    message(FATAL_ERROR "${label} logged errors:\n${errors}\n--- stderr:\n${err}")
  endif()
endfunction()

function(run_client expect out_var err_var)
  execute_process(COMMAND "${CLIENT}" ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY "${WORK}" TIMEOUT 120)
  if(NOT code STREQUAL "${expect}")
    message(FATAL_ERROR "client ${ARGN}: exit code ${code}, expected ${expect}\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# The battle's result lines and its table, as the plain run prints them.
set(battle_lines
    "battle: [a-z0-9_.]+ (win|loss)\n"
    "result: (victory|defeat|draw|time limit), [^\n]*\n"
    "(hero [^\n]*\n)+"
    "(team [0-9]+: [^\n]*\n)+"
    "unit \\| unit [^\n]*\n"
    "(unit \\| [^\n]*\n)+")
string(CONCAT battle ${battle_lines})
set(online_lines
    "state Start -> LoadExtraData\n"
    "state LoadExtraData -> Init\n"
    "state Init -> Loading\n"
    "state Loading -> Authorization\n"
    "state Authorization -> MetaServerConnect\n"
    "login: player [0-9]+\n"
    "meta: Active\n"
    "state MetaServerConnect -> ArvLobby\n"
    "lobby: [1-9][0-9]* items\n"
    "wallet:( [0-9]+:[0-9]+)+\n"
    "story: [^\n]*\n"
    "windows: OffersWidget MainMenuWindow GenericOffer\n"
    "state ArvLobby -> BattleLoading\n"
    "state BattleLoading -> Battle\n"
    "${battle}"
    "result sent: StoryMissions\\.CompleteStoryMission Ok, [0-9]+ items\n"
    "(rewards: [0-9]+ collected\n)?"
    "state Battle -> AfterBattle\n"
    "state AfterBattle -> ArvLobby\n"
    "lobby: back, [1-9][0-9]* items\n"
    "wallet:( [0-9]+:[0-9]+)+\n"
    "story: [^\n]*\n"
    "state ArvLobby -> ApplicationQuit\n"
    "done: [0-9]+\\.[0-9][0-9] s\n")
string(CONCAT online ${online_lines})

# A fresh data folder: the whole road, and the folder goes again.
run_client(0 out err --app)
if(NOT out MATCHES "^${online}$")
  message(FATAL_ERROR "--app printed other lines:\n${out}\n--- stderr:\n${err}")
endif()
if(err MATCHES "alert|Exception")
  message(FATAL_ERROR "--app reported a fault:\n${err}")
endif()
no_errors("--app" "${err}")

# Twice on one data folder: the same player, nothing downloaded the second
# time, and the first run's reward and progress where it left them.
run_client(0 first first_err --app --data-dir "${WORK}/data")
run_client(0 second second_err --app --data-dir "${WORK}/data")
string(REGEX MATCH "login: player [0-9]+" first_login "${first}")
string(REGEX MATCH "login: player [0-9]+" second_login "${second}")
if(NOT first_login OR NOT second_login STREQUAL first_login)
  message(FATAL_ERROR "the second run is another player:\n${first}\n--- second:\n${second}\n--- stderr:\n${second_err}")
endif()
no_errors("the second --app run" "${second_err}")
if(NOT second_err MATCHES "client: 0 archive downloads")
  message(FATAL_ERROR "the second run downloaded archives again:\n${second_err}")
endif()
if(NOT EXISTS "${WORK}/data/credentials")
  message(FATAL_ERROR "the data folder keeps no credentials")
endif()
string(REGEX MATCHALL "wallet:[^\n]*" first_wallets "${first}")
string(REGEX MATCHALL "wallet:[^\n]*" second_wallets "${second}")
string(REGEX MATCHALL "story:[^\n]*" first_stories "${first}")
string(REGEX MATCHALL "story:[^\n]*" second_stories "${second}")
list(GET first_wallets 0 first_start)
list(GET first_wallets 1 first_end)
list(GET second_wallets 0 second_start)
list(GET first_stories 1 first_story)
list(GET second_stories 0 second_story)
# The first run's win of the ford gives its first-completion reward: gold
# (currency 13) grows, the mission is on the story building.
string(REGEX MATCH " 13:([0-9]+)" gold_before "${first_start}")
set(gold_before ${CMAKE_MATCH_1})
string(REGEX MATCH " 13:([0-9]+)" gold_after "${first_end}")
set(gold_after ${CMAKE_MATCH_1})
if(NOT first MATCHES "battle: [a-z0-9_.]+ win" OR NOT gold_after GREATER gold_before
   OR NOT first_story MATCHES "mission\\.mossbank_ford [1-3] stars?")
  message(FATAL_ERROR "the first run's win brought no reward:\n${first}")
endif()
if(NOT second_start STREQUAL first_end OR NOT second_story STREQUAL first_story)
  message(FATAL_ERROR "the second run does not find the first run's reward and progress:\n${first}\n--- second:\n${second}")
endif()

# What a data folder keeps that cannot be taken stops the run with one line
# naming it, and nothing is changed; --reset keeps the old state aside and
# starts as a new player.
file(COPY "${WORK}/data/" DESTINATION "${WORK}/damaged")
file(APPEND "${WORK}/damaged/servers/accounts.state" "x")
file(SHA256 "${WORK}/damaged/servers/accounts.state" damaged_before)
run_client(1 out err --app --data-dir "${WORK}/damaged")
file(SHA256 "${WORK}/damaged/servers/accounts.state" damaged_after)
if(NOT out STREQUAL "" OR NOT err MATCHES "^client: the data folder '[^']*damaged' cannot be used: '[^']*accounts.state' is damaged"
   OR NOT damaged_after STREQUAL damaged_before)
  message(FATAL_ERROR "a damaged state was not refused whole:\n${out}\n--- stderr:\n${err}")
endif()
file(COPY "${WORK}/data/" DESTINATION "${WORK}/newer")
# The accounts' state is text: its header written by a later client.
file(READ "${WORK}/newer/servers/accounts.state" kept)
string(REGEX REPLACE "^offline-state accounts 1\n" "offline-state accounts 7\n" kept "${kept}")
file(WRITE "${WORK}/newer/servers/accounts.state" "${kept}")
run_client(1 out err --app --data-dir "${WORK}/newer")
if(NOT out STREQUAL "" OR NOT err MATCHES "holds state of version 7, this client keeps version 1")
  message(FATAL_ERROR "a state of another version was not refused:\n${out}\n--- stderr:\n${err}")
endif()
file(WRITE "${WORK}/blocked" "a file where the data folder would be")
run_client(1 out err --app --data-dir "${WORK}/blocked/data")
if(NOT out STREQUAL "" OR NOT err MATCHES "^client: the data folder '[^']*blocked/data' cannot be made")
  message(FATAL_ERROR "a data folder that cannot be made was not refused:\n${out}\n--- stderr:\n${err}")
endif()
run_client(0 out err --app --data-dir "${WORK}/damaged" --reset)
if(NOT err MATCHES "the data folder's old state is kept in '[^']*damaged/replaced-1'" OR NOT out MATCHES "\nstory: none played\n"
   OR NOT EXISTS "${WORK}/damaged/replaced-1/servers/accounts.state" OR NOT EXISTS "${WORK}/damaged/replaced-1/credentials")
  message(FATAL_ERROR "--reset did not start afresh with the old state aside:\n${out}\n--- stderr:\n${err}")
endif()

# Offline: the configuration and bundles host only; the sample inventory.
set(offline_lines
    "state Start -> LoadExtraData\n"
    "state LoadExtraData -> Init\n"
    "state Init -> Loading\n"
    "state Loading -> Authorization\n"
    "state Authorization -> ArvLobby\n"
    "lobby: [1-9][0-9]* items\n"
    "wallet:( [0-9]+:[0-9]+)+\n"
    "story: [^\n]*\n"
    "windows: OffersWidget MainMenuWindow GenericOffer\n"
    "state ArvLobby -> BattleLoading\n"
    "state BattleLoading -> Battle\n"
    "${battle}"
    "state Battle -> Loading\n"
    "state Loading -> Authorization\n"
    "state Authorization -> ArvLobby\n"
    "lobby: back, [1-9][0-9]* items\n"
    "wallet:( [0-9]+:[0-9]+)+\n"
    "story: [^\n]*\n"
    "state ArvLobby -> ApplicationQuit\n"
    "done: [0-9]+\\.[0-9][0-9] s\n")
string(CONCAT offline ${offline_lines})
run_client(0 out err --app --offline)
if(NOT out MATCHES "^${offline}$")
  message(FATAL_ERROR "--app --offline printed other lines:\n${out}\n--- stderr:\n${err}")
endif()
no_errors("--app --offline" "${err}")

# A developers build: the custom settings at the first authorization (once,
# also offline, where the battle's end authorizes again) and the cheat menu
# over the lobby's windows.
foreach(mode online offline)
  set(flags --app --developers)
  if(mode STREQUAL "offline")
    list(APPEND flags --offline)
  endif()
  run_client(0 out err ${flags})
  string(REGEX MATCHALL "custom settings: [^\n]*" asked "${out}")
  if(NOT asked STREQUAL "custom settings: OK"
     OR NOT out MATCHES "\nlobby: [1-9][0-9]* items\nwallet:[^\n]*\nstory:[^\n]*\nwindows: OffersWidget MainMenuWindow GenericOffer LobbyCheatsWindow\n"
     OR NOT out MATCHES "\ndone: ")
    message(FATAL_ERROR "--app ${flags} printed other lines:\n${out}\n--- stderr:\n${err}")
  endif()
endforeach()

# The mode's own options go with it only; the battle's stay out of it.
run_client(2 out err --offline)
if(NOT err MATCHES "--offline, --data-dir, --reset and --developers go with --app" OR NOT out STREQUAL "")
  message(FATAL_ERROR "--offline alone was not refused:\n${out}\n${err}")
endif()
run_client(2 out err --developers)
if(NOT err MATCHES "--developers go with --app" OR NOT out STREQUAL "")
  message(FATAL_ERROR "--developers alone was not refused:\n${out}\n${err}")
endif()
run_client(2 out err --app --session)
if(NOT err MATCHES "--app runs the client alone" OR NOT out STREQUAL "")
  message(FATAL_ERROR "--app --session was not refused:\n${out}\n${err}")
endif()
run_client(2 out err --reset)
if(NOT err MATCHES "--reset and --developers go with --app" OR NOT out STREQUAL "")
  message(FATAL_ERROR "--reset alone was not refused:\n${out}\n${err}")
endif()
run_client(2 out err --app --data-dir)
if(NOT err MATCHES "--data-dir needs a folder")
  message(FATAL_ERROR "--data-dir without a folder was not refused:\n${err}")
endif()
