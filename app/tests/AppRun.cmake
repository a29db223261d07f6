# The whole client against the doubles on loopback:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -P AppRun.cmake
# --app prints one line per state switch from Start to the lobby and the
# quit, the login, the meta connection, the lobby's items (the sample
# inventory the meta double hands out) and its open windows, the battle, the meta server's answer
# to its result (offline none is sent), exits 0, leaves nothing on stdout
# but these lines and logs no ERROR line but the heroes' battle-end lines; twice on one data folder the second run logs in
# with the stored account and downloads nothing; --app --offline reaches the
# lobby on the sample inventory without the account and meta servers; a
# developers build takes the custom settings offered at the first
# authorization and opens the cheat menu in the lobby, online and offline; an
# alert (a login the service refuses) fails the run; the mode's options
# refuse the battle's.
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
    "windows: OffersWidget MainMenuWindow GenericOffer\n"
    "state ArvLobby -> BattleLoading\n"
    "state BattleLoading -> Battle\n"
    "battle: [a-z0-9_.]+ (win|loss)\n"
    "result sent: StoryMissions\\.CompleteStoryMission Ok, [0-9]+ items\n"
    "state Battle -> AfterBattle\n"
    "state AfterBattle -> ArvLobby\n"
    "lobby: back, [1-9][0-9]* items\n"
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

# Twice on one data folder: the same player, nothing downloaded the second time.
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

# A service that has forgotten the stored account: the login's alert is
# reported on stdout and fails the run.
file(REMOVE_RECURSE "${WORK}/data/account-service-double")
run_client(1 forgotten forgotten_err --app --data-dir "${WORK}/data")
if(NOT forgotten MATCHES "\nalert: errors/[a-z_]+\n$" OR forgotten MATCHES "done:")
  message(FATAL_ERROR "a forgotten account did not end in an alert:\n${forgotten}\n--- stderr:\n${forgotten_err}")
endif()

# Offline: the configuration and bundles host only; the sample inventory.
set(offline_lines
    "state Start -> LoadExtraData\n"
    "state LoadExtraData -> Init\n"
    "state Init -> Loading\n"
    "state Loading -> Authorization\n"
    "state Authorization -> ArvLobby\n"
    "lobby: [1-9][0-9]* items\n"
    "windows: OffersWidget MainMenuWindow GenericOffer\n"
    "state ArvLobby -> BattleLoading\n"
    "state BattleLoading -> Battle\n"
    "battle: [a-z0-9_.]+ (win|loss)\n"
    "state Battle -> Loading\n"
    "state Loading -> Authorization\n"
    "state Authorization -> ArvLobby\n"
    "lobby: back, [1-9][0-9]* items\n"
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
  if(NOT asked STREQUAL "custom settings: OK" OR NOT out MATCHES "\nlobby: [1-9][0-9]* items\nwindows: OffersWidget MainMenuWindow GenericOffer LobbyCheatsWindow\n"
     OR NOT out MATCHES "\ndone: ")
    message(FATAL_ERROR "--app ${flags} printed other lines:\n${out}\n--- stderr:\n${err}")
  endif()
endforeach()

# The mode's own options go with it only; the battle's stay out of it.
run_client(2 out err --offline)
if(NOT err MATCHES "--offline, --data-dir and --developers go with --app" OR NOT out STREQUAL "")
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
run_client(2 out err --app --data-dir)
if(NOT err MATCHES "--data-dir needs a folder")
  message(FATAL_ERROR "--data-dir without a folder was not refused:\n${err}")
endif()
