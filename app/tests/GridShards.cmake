# A grid played whole, then cut into 1, 3 and 7 shards played by processes of
# their own and merged in several orders: the merge prints the bytes of the
# whole run and exits as it did. Then what is refused, each with one line:
#   cmake -DCLIENT=<exe> -DWORK=<folder> -DSOURCE=<checkout> -P GridShards.cmake
if(NOT DEFINED CLIENT OR NOT DEFINED WORK OR NOT DEFINED SOURCE)
  message(FATAL_ERROR "GridShards.cmake needs CLIENT, WORK and SOURCE")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# run_client(<expected exit> <name> args...): stdout in WORK/<name>.out,
# stderr in <name>_err.
function(run_client expect name)
  execute_process(COMMAND "${CLIENT}" ${ARGN} RESULT_VARIABLE code OUTPUT_FILE "${WORK}/${name}.out"
                  ERROR_VARIABLE err TIMEOUT 600)
  file(READ "${WORK}/${name}.out" out)
  if(NOT code STREQUAL "${expect}")
    message(FATAL_ERROR "client ${ARGN}: exit code ${code}, expected ${expect}\n--- stdout:\n${out}\n--- stderr:\n${err}")
  endif()
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

# A refusal: the exit code, nothing on stdout and one "client:" line on
# stderr matching `pattern`.
function(refused expect name pattern)
  run_client(${expect} ${name} ${ARGN})
  file(READ "${WORK}/${name}.out" out)
  # Line starts only: a ";" in a line would split a CMake list.
  string(REGEX MATCHALL "(^|\n)client: " lines "${${name}_err}")
  list(LENGTH lines count)
  if(NOT out STREQUAL "" OR NOT count EQUAL 1 OR NOT "${${name}_err}" MATCHES "${pattern}")
    message(FATAL_ERROR "client ${ARGN}: expected one line matching '${pattern}'\n--- stdout:\n${out}\n--- stderr:\n${${name}_err}")
  endif()
endfunction()

function(same_bytes expected actual what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${expected}" "${actual}" RESULT_VARIABLE differ)
  if(differ)
    file(READ "${expected}" a)
    file(READ "${actual}" b)
    message(FATAL_ERROR "${what}: other bytes than one run\n--- one run:\n${a}\n--- merged:\n${b}")
  endif()
endfunction()

# Six combinations (two heroes, three weapons, two repetitions) of seven
# seeds each; a short time limit keeps the sanitized battles quick, and the
# heroes' health at its end differs from seed to seed, so that every row
# shows where it belongs.
set(grid --async-test "${SOURCE}/content/AsyncTest/WardenBlades.xml" --seeds 1-7 --clock 1700000000 --time-limit 20)
run_client(0 whole ${grid} --jobs 3)
file(STRINGS "${WORK}/whole.out" rows REGEX ";WardenBlades;")
list(LENGTH rows row_count)
if(NOT row_count EQUAL 42)
  message(FATAL_ERROR "the whole grid printed ${row_count} rows, not 42")
endif()

foreach(count 1 3 7)
  set(files)
  math(EXPR last "${count} - 1")
  foreach(k RANGE ${last})
    set(file "${WORK}/n${count}-shard${k}.grid")
    run_client(0 shard${count}-${k} ${grid} --jobs 2 --shard ${k}/${count} --out "${file}")
    file(READ "${WORK}/shard${count}-${k}.out" said)
    if(NOT said MATCHES "^shard ${k}/${count}: [0-9]+ of the grid's 42 battles, 0 failed, in '")
      message(FATAL_ERROR "shard ${k}/${count} said: ${said}")
    endif()
    list(APPEND files "${file}")
  endforeach()
  # As they came, backwards, and every other one first.
  set(backwards ${files})
  list(REVERSE backwards)
  set(odd)
  set(even)
  set(i 0)
  foreach(file ${files})
    math(EXPR parity "${i} % 2")
    if(parity)
      list(APPEND odd "${file}")
    else()
      list(APPEND even "${file}")
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(oddfirst ${odd} ${even})
  set(order 0)
  foreach(name files backwards oddfirst)
    run_client(0 merged${count}-${order} --merge ${${name}})
    same_bytes("${WORK}/whole.out" "${WORK}/merged${count}-${order}.out" "${count} shards merged, ${name}")
    math(EXPR order "${order} + 1")
  endforeach()
endforeach()

# The balance list the same way, in three shards.
set(list --balance "${SOURCE}/content/AsyncTest/BalanceWardenWeapons.xml" --seeds 3-8 --clock 1700000000 --time-limit 20)
run_client(0 balance ${list} --jobs 2)
set(files)
foreach(k 2 0 1)
  run_client(0 balance-shard${k} ${list} --jobs 1 --shard ${k}/3 --out "${WORK}/balance${k}.grid")
  list(APPEND files "${WORK}/balance${k}.grid")
endforeach()
run_client(0 balance-merged --merge ${files})
same_bytes("${WORK}/balance.out" "${WORK}/balance-merged.out" "the balance list's shards merged")

# Bad arguments: exit 2.
refused(2 k-out-of-range "--shard 3/3: the shards of 3 are numbered 0 to 2" ${grid} --shard 3/3 --out "${WORK}/x.grid")
refused(2 no-shards "--shard 0/0: a grid is cut into at least 1 shard" ${grid} --shard 0/0 --out "${WORK}/x.grid")
refused(2 not-a-shard "--shard needs K/N" ${grid} --shard two --out "${WORK}/x.grid")
refused(2 no-out "--shard needs --out FILE" ${grid} --shard 0/2)
refused(2 no-clock "--shard needs --clock" --async-test "${SOURCE}/content/AsyncTest/WardenBlades.xml" --shard 0/2
        --out "${WORK}/x.grid")
refused(2 shard-alone "--shard and --out go with --async-test or --balance" --shard 0/2 --out "${WORK}/x.grid")
refused(2 merge-nothing "--merge needs the shard files" --merge)
refused(2 merge-with-others "--merge takes shard files alone" --quiet --merge "${WORK}/n3-shard0.grid")
if(EXISTS "${WORK}/x.grid")
  message(FATAL_ERROR "a refused shard wrote its file")
endif()

# A grid file that does not parse: exit 3.
file(WRITE "${WORK}/Broken.xml" "<AsyncTestSettings repetitionsCount=\"2\">\n  <playerHeroes>\n")
refused(3 broken-preset "Broken.xml: line [0-9]+: " --async-test "${WORK}/Broken.xml" --shard 0/2 --clock 1700000000
        --out "${WORK}/x.grid")

# Shards that do not make the grid: exit 3, naming them.
set(s0 "${WORK}/n3-shard0.grid")
set(s1 "${WORK}/n3-shard1.grid")
set(s2 "${WORK}/n3-shard2.grid")
refused(3 missing "shard 1/3 is missing" --merge "${s2}" "${s0}")
refused(3 twice "'.*n3-shard0.grid' and '.*n3-shard0.grid' are both shard 0/3" --merge "${s0}" "${s1}" "${s0}" "${s2}")
refused(3 other-count "is shard 1/7, '.*n3-shard0.grid' shard 0/3" --merge "${s0}" "${WORK}/n7-shard1.grid" "${s2}")
refused(3 other-grid "the shard '.*balance0.grid' is of another grid than '.*n3-shard0.grid' \\(a balance list against an async test\\)"
        --merge "${s0}" "${WORK}/balance0.grid")
run_client(0 other-seeds ${grid} --seeds 1-6 --shard 1/3 --out "${WORK}/seeds1.grid")
refused(3 other-seeds-merge "'.*seeds1.grid' is of another grid than '.*n3-shard0.grid' \\(seeds 1-6 against 1-7\\)"
        --merge "${s0}" "${WORK}/seeds1.grid" "${s2}")
refused(3 missing-file "the shard '.*nowhere.grid' does not read" --merge "${s0}" "${WORK}/nowhere.grid")

# A shard cut short, one of another version, one changed inside.
file(SIZE "${s1}" size)
math(EXPR half "${size} / 2")
execute_process(COMMAND head -c ${half} "${s1}" OUTPUT_FILE "${WORK}/cut.grid")
refused(3 cut "the shard '.*cut.grid' is cut short: ${half} of its ${size} bytes" --merge "${s0}" "${WORK}/cut.grid" "${s2}")
file(COPY_FILE "${s1}" "${WORK}/version.grid")
execute_process(COMMAND sh -c "printf '\\002' | dd of='${WORK}/version.grid' bs=1 seek=8 conv=notrunc status=none"
                RESULT_VARIABLE code)
refused(3 version "the shard '.*version.grid' is of version 2; this client reads version 1"
        --merge "${s0}" "${WORK}/version.grid" "${s2}")
file(COPY_FILE "${s1}" "${WORK}/changed.grid")
execute_process(COMMAND sh -c "printf 'Z' | dd of='${WORK}/changed.grid' bs=1 seek=100 conv=notrunc status=none")
refused(3 changed "the shard '.*changed.grid' is damaged: its checksum does not match" --merge "${s0}" "${WORK}/changed.grid" "${s2}")
file(WRITE "${WORK}/text.grid" "time;preset\n")
refused(3 not-a-shard "the shard '.*text.grid' is not a grid shard file" --merge "${WORK}/text.grid")
