# One static library per layer folder; sources are picked up by glob so that
# adding a file needs no edit here. tests/ holds the layer's test executable.
# Each layer links the layers directly below it that it uses, so a target
# names only the top layers it needs and CMake brings the rest in order.
#
# A layer's *SelfTests.cpp files only register built-in self-tests at static
# initialisation: nothing refers to them, so an archive would never give them
# to the linker. They form an object library <name>_registrars that the
# executables running those self-tests take (client_executable REGISTRARS).
#
# With CLIENT_UNITY (the default) a layer's sources compile in batches of
# CLIENT_UNITY_BATCH: a batch is one generated file including its sources, so
# the headers and templates they share are compiled once per batch rather than
# once per file, which makes the sanitized builds about twice as fast. Two
# batches of 8 compiled as one of 16 took a fifth less CPU under clang with
# the sanitizers at -Og and a quarter less under g++ at -O2 (the inline code
# the sources share is optimised once per batch); test batches are bigger
# for the same reason: two test batches of 12 to 24 files compiled as one
# took 29-30 % less CPU under clang with the sanitizers at -O0 (each batch
# parses the rigs and gtest and emits their inline code once), for about
# 2.5 GB of memory at the largest instead of 1.9. Layer batches of 32 rather
# than 16 took less CPU again in every build (battle common, battle trusted
# and meta, cold: clang ASan+UBSan+fuzz -Og 593 -> 484 CPU-s, g++ TSan -Og
# 316 -> 258, g++ -O2 449 -> 339; client app and screens under g++ TSan
# 376 -> 292; the other layers with more than one batch under clang 456 ->
# 414; the whole TSan tree 1,912 -> 1,631, the release build of the replays
# and the client 1,513 -> 1,292), for 2.0 GB of memory at the largest batch
# of those under clang and 2.9 under g++ -O2 instead of 1.3 and 2.0. Helpers
# in anonymous namespaces therefore need names that are unique within their
# layer. The batches include sources by their path below the source tree, so
# that a compiler cache shares them between checkouts.
option(CLIENT_UNITY "Compile the layer libraries in batches of sources" ON)
set(CLIENT_UNITY_BATCH 32 CACHE STRING "Sources per batch of a layer library")
# The layers the sanitized builds leave unoptimised (below) spend most of a
# batch on parsing; their batches are as big as the others' (at 16 they were
# twice as big there: client app, screens, client battle and developer tools
# under clang ASan: 664 -> 488 CPU-s, 3.6 GB at the largest).
set(CLIENT_UNITY_UNOPTIMISED_BATCH 32 CACHE STRING "Sources per batch of a layer library built unoptimised")
set(CLIENT_UNITY_TEST_BATCH 24 CACHE STRING "Sources per batch of a test executable")
set(CLIENT_UNITY_CHECK_BATCH 48 CACHE STRING "Sources per batch of a g++ syntax-only check")
# 0: one CTest entry per test (what `ctest -R <test>` needs while working).
# N: a test executable runs as at most N processes, gtest shards, one per
# test source file up to N: a sanitized process start costs a tenth of a
# second or more, and a run has thousands of tests.
set(CLIENT_TEST_SHARDS 0 CACHE STRING "Most gtest shards per test executable (0: one CTest entry per test)")

# client_unity_sources(<name> <out> SIZE <n> [WRAP] <sources>...): the batches
# of <sources>, about <n> to a batch. A source's batch follows from a hash of
# its path and a bucket count that only changes at powers of two, so adding a
# file puts it beside the same neighbours on every machine and leaves every
# other batch as it was.
#
# WRAP (test sources) includes each source inside a namespace of its own,
# after including at file scope every header it includes, which its include
# guards then skip inside the namespace. What a test file declares or brings
# into scope with a using-directive thus stays its own, as in a file compiled
# alone. A file may open a namespace of its own at file scope (one that no
# header of the tree opens, and that no text of the file spells, as printed
# type names would): inside the wrapper it is still the file's alone.
# A file that opens a namespace a header also opens (the layer's, std,
# testing) means its names to be that namespace's, and one without test
# cases is support code others call: either compiles alone. Whether a file is
# wrapped thus depends on the file alone, never on the neighbours its batch
# gives it.
function(client_unity_sources name out)
  cmake_parse_arguments(arg "WRAP" "SIZE" "" ${ARGN})
  set(all ${arg_UNPARSED_ARGUMENTS})
  set(alone)
  if(arg_WRAP)
    set(kept)
    client_header_namespaces(shared)
    # The batches copy each test file's includes and depend on its shape:
    # editing a test file configures again, so a new include is hoisted too.
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${all})
    foreach(src ${all})
      file(STRINGS ${src} opened REGEX "^namespace [A-Za-z_][A-Za-z_0-9:]* *{")
      file(STRINGS ${src} cases REGEX "^(TEST|TYPED_TEST|INSTANTIATE_TEST)")
      set(own ON)
      foreach(line ${opened})
        string(REGEX MATCH "^namespace ([A-Za-z_][A-Za-z_0-9]*)" head "${line}")
        set(ns ${CMAKE_MATCH_1})
        if(ns IN_LIST shared)
          set(own OFF)
        else()
          # A file that spells its namespace in a text expects the printed
          # type names it gives (pools, logs): the wrapper would add to them.
          file(STRINGS ${src} printed REGEX "\"[^\"]*${ns}::" LIMIT_COUNT 1)
          if(printed)
            set(own OFF)
          endif()
        endif()
      endforeach()
      if(NOT own OR NOT cases)
        list(APPEND alone ${src})
      else()
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(all ${kept})
  endif()
  list(LENGTH all total)
  math(EXPR wanted "(${total} + ${arg_SIZE} - 1) / ${arg_SIZE}")
  set(buckets 1)
  if(arg_WRAP)
    # Test batches hold <n> to 2<n> sources: at -O0 a batch's cost is mostly
    # the headers it parses and the inline code it emits once for all of them.
    math(EXPR wanted "${total} / ${arg_SIZE}")
    while(buckets LESS_EQUAL wanted)
      math(EXPR buckets "${buckets} * 2")
    endwhile()
    if(buckets GREATER 1)
      math(EXPR buckets "${buckets} / 2")
    endif()
  else()
    while(buckets LESS wanted)
      math(EXPR buckets "${buckets} * 2")
    endwhile()
  endif()
  foreach(index RANGE 0 ${buckets})
    set(text_${index})
  endforeach()
  list(SORT all)
  foreach(src ${all})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(MD5 digest "${rel}")
    string(SUBSTRING "${digest}" 0 6 head)
    math(EXPR index "0x${head} % ${buckets}")
    if(arg_WRAP)
      get_filename_component(dir ${src} DIRECTORY)
      file(STRINGS ${src} includes REGEX "^#include [\"<]")
      foreach(line ${includes})
        set(header)
        if(line MATCHES "^#include \"([^\"]+)\"")
          set(quoted ${CMAKE_MATCH_1})
          if(EXISTS ${dir}/${quoted})
            file(RELATIVE_PATH header ${CMAKE_SOURCE_DIR} ${dir}/${quoted})
          endif()
        endif()
        if(header)
          string(APPEND text_${index} "#include \"${header}\"\n")
        else()
          string(APPEND text_${index} "${line}\n")
        endif()
      endforeach()
      get_filename_component(stem ${src} NAME_WE)
      string(MAKE_C_IDENTIFIER "${stem}" stem)
      string(APPEND text_${index} "namespace Unity_${stem} {\n#include \"${rel}\"\n}\n")
    else()
      string(APPEND text_${index} "#include \"${rel}\"\n")
    endif()
  endforeach()
  set(batches)
  math(EXPR last "${buckets} - 1")
  foreach(index RANGE 0 ${last})
    if(NOT text_${index})
      continue()
    endif()
    set(batch ${CMAKE_BINARY_DIR}/unity/${name}_${index}.cpp)
    # Written only when it changes, so that a configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated: one batch of ${name}.\n${text_${index}}" @ONLY)
    list(APPEND batches ${batch})
  endforeach()
  set(${out} ${batches} ${alone} PARENT_SCOPE)
endfunction()

# client_header_namespaces(<out>): the outermost names of the namespaces that
# the tree's headers open at file scope (a test file opening one of them adds
# to what a header declares), with std and gtest's testing; found once per
# configure.
function(client_header_namespaces out)
  get_property(known GLOBAL PROPERTY CLIENT_HEADER_NAMESPACES SET)
  if(NOT known)
    set(names std testing)
    file(GLOB tops LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/*)
    foreach(top ${tops})
      get_filename_component(base ${top} NAME)
      if(NOT IS_DIRECTORY ${top} OR base MATCHES "^(build.*|\\..*)$")
        continue()
      endif()
      file(GLOB_RECURSE headers ${top}/*.h ${top}/*.hpp ${top}/*.union ${top}/*.wrappers)
      foreach(header ${headers})
        file(STRINGS ${header} lines REGEX "^ *namespace [A-Za-z_]")
        foreach(line ${lines})
          if(line MATCHES "^ *namespace ([A-Za-z_][A-Za-z_0-9]*)")
            list(APPEND names ${CMAKE_MATCH_1})
          endif()
        endforeach()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set_property(GLOBAL PROPERTY CLIENT_HEADER_NAMESPACES ${names})
  endif()
  get_property(names GLOBAL PROPERTY CLIENT_HEADER_NAMESPACES)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Layers whose sanitized (Debug) build is unoptimised: models, requests,
# screens, services, the developer tools and the client battle, whose tests do
# little work per case (the developer tools' battles and the client's worlds
# run in the trusted battle layers), and the content compiler (the sample
# content compiles in a fraction of a second; its binding tables cost 58 CPU-s
# at -Og against 32 at -O0; its sources also compile as one batch). -O0 halves
# their compile time under ASan and UBSan (in clang, most of -Og's cost is
# the instruction selection and register allocation of the instrumented
# code; the developer tools' batch: 68 -> 37 CPU-s); their fuzz targets run
# fewer inputs in their time. The trusted battle, the layers below it, the
# transports and the meta databases keep -Og: the simulations, the replays
# and most fuzz targets run there (at -O0 the meta decoders' targets spent
# their whole run on their corpus).
set(CLIENT_SANITIZED_UNOPTIMISED_LAYERS lib_client_app lib_client_ui lib_client_services lib_app_view lib_devtools
    lib_client_battle lib_tools_content)
# g++ gains nothing there: its -O0 compiles as slowly as -Og or more
# (lib_tools_content under ThreadSanitizer: 126 CPU-s at -O0, 105 at -Og;
# lib_battle_common_2 50 against 40), and its ThreadSanitizer tests run
# faster optimised. Only clang's sanitized build leaves those layers
# unoptimised.
set(CLIENT_UNOPTIMISED_DEBUG OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(CLIENT_UNOPTIMISED_DEBUG ON)
endif()

# EXCLUDE names sub-folders that form libraries of their own.
# UNOPTIMISED names sources (relative to the layer's folder) that compile
# alone and, in the sanitized Debug builds, without optimisation: tables of
# hundreds of template instantiations (protocol declarations) whose speed no
# test depends on and whose optimisation cost minutes of CPU in every build.
function(client_layer name dir)
  cmake_parse_arguments(arg "" "" "EXCLUDE;UNOPTIMISED" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/${dir}/tests/")
  foreach(sub ${arg_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/${dir}/${sub}/")
  endforeach()
  set(registrars ${srcs})
  list(FILTER registrars INCLUDE REGEX "SelfTests\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "SelfTests\\.cpp$")
  set(unoptimised)
  foreach(file ${arg_UNOPTIMISED})
    set(path ${CMAKE_SOURCE_DIR}/${dir}/${file})
    if(NOT path IN_LIST srcs)
      message(FATAL_ERROR "client_layer(${name}): UNOPTIMISED ${file} is not a source of ${dir}")
    endif()
    list(REMOVE_ITEM srcs ${path})
    list(APPEND unoptimised ${path})
  endforeach()
  set(batch_size ${CLIENT_UNITY_BATCH})
  if(name IN_LIST CLIENT_SANITIZED_UNOPTIMISED_LAYERS AND CLIENT_UNOPTIMISED_DEBUG)
    set(batch_size ${CLIENT_UNITY_UNOPTIMISED_BATCH})
  endif()
  if(CLIENT_UNITY AND srcs)
    client_unity_sources(${name} srcs SIZE ${batch_size} ${srcs})
  endif()
  if(unoptimised AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    set_source_files_properties(${unoptimised} PROPERTIES COMPILE_OPTIONS -O0)
  endif()
  list(APPEND srcs ${unoptimised})
  add_library(${name} STATIC ${srcs})
  if(name IN_LIST CLIENT_SANITIZED_UNOPTIMISED_LAYERS AND CLIENT_UNOPTIMISED_DEBUG)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
  if(registrars)
    add_library(${name}_registrars OBJECT ${registrars})
    target_link_libraries(${name}_registrars PUBLIC ${name})
    set_property(GLOBAL APPEND PROPERTY CLIENT_REGISTRAR_LAYERS ${name})
  endif()
endfunction()

# An executable of the client: links the named layers (and through them
# everything below). It exports no symbols: captured call stacks are named
# from its own symbol table (core/diag/StackTrace.cpp), and a dynamic table
# of every function would cost each start its relocations and look-ups.
# REGISTRARS names the layers whose self-test registrations it takes;
# ALL_REGISTRARS takes those of every layer defined so far.
function(client_executable target)
  cmake_parse_arguments(arg "ALL_REGISTRARS" "" "LAYERS;REGISTRARS" ${ARGN})
  target_link_libraries(${target} PRIVATE ${arg_LAYERS})
  set(registrars ${arg_REGISTRARS})
  if(arg_ALL_REGISTRARS)
    get_property(registrars GLOBAL PROPERTY CLIENT_REGISTRAR_LAYERS)
  endif()
  foreach(lib ${registrars})
    if(TARGET ${lib}_registrars)
      target_link_libraries(${target} PRIVATE ${lib}_registrars)
    endif()
  endforeach()
endfunction()

# client_threaded_tests(<out> <dir> <sources>...): the test sources worth a
# ThreadSanitizer build. The layers that own threads (platform, core, log,
# net) run every test under it; above them a test runs more than one thread
# only where it says so: it names a thread (std::thread, a threaded driver,
# "runs on its own thread" in a comment) or a socket transport. Replays of
# fuzz corpora feed single-threaded decoders and stay with the ASan build,
# which also builds the fuzz bodies. Files without test cases are support
# code and stay. A layer left with no test has no ThreadSanitizer executable.
function(client_threaded_tests out dir)
  # A file that starts or stops naming a thread changes the selection.
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  set(kept)
  foreach(src ${ARGN})
    file(STRINGS ${src} cases REGEX "^(TEST|TYPED_TEST|INSTANTIATE_TEST)" LIMIT_COUNT 1)
    file(STRINGS ${src} fuzzed REGEX "^#include \"fuzz/" LIMIT_COUNT 1)
    if(dir MATCHES "^(platform|core|log|net)$")
      set(threaded ON)
    else()
      file(STRINGS ${src} threaded REGEX "[Tt]hread|std::async|Tcp|Udp|Rudp" LIMIT_COUNT 1)
    endif()
    if(NOT fuzzed AND (threaded OR NOT cases))
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# The layer's test executable over <dir>/tests/*.cpp, linked with the named
# layers (the top ones are enough) and the shared test support. COST: the
# seconds a shard takes, for a layer whose tests are long: a run with no
# timings of its own yet (a fresh clone) starts those first, not last.
function(client_layer_tests name dir)
  if(NOT CLIENT_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "ALL_REGISTRARS" "COST" "LAYERS;REGISTRARS" ${ARGN})
  # What client_executable takes: the arguments but COST.
  set(forward ${ARGN})
  if(arg_COST)
    list(FIND forward COST at)
    list(REMOVE_AT forward ${at})
    list(REMOVE_AT forward ${at})
  endif()
  file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
  set(checked)
  if(CLIENT_TSAN)
    set(checked ${tsrcs})
    client_threaded_tests(tsrcs ${dir} ${tsrcs})
    if(tsrcs)
      list(REMOVE_ITEM checked ${tsrcs})
    endif()
  endif()
  # The ThreadSanitizer build is the one g++ build of every test: the test
  # files it does not run compile there too, syntax only (parsed, templates
  # instantiated, every warning an error), as <name>_gxx_check, so that a file
  # only g++ refuses fails the build. clang compiles and runs them all. With
  # no code made, a check batch costs about the headers it parses: its
  # batches (CLIENT_UNITY_CHECK_BATCH) are twice the test batches (two check
  # batches of 12 to 24 files as one: 42 % less CPU, 2.0 GB instead of 1.8).
  if(checked)
    set(check ${name}_gxx_check)
    if(CLIENT_UNITY)
      client_unity_sources(${check} checked SIZE ${CLIENT_UNITY_CHECK_BATCH} WRAP ${checked})
    endif()
    add_library(${check} OBJECT ${checked})
    set(launcher ${CMAKE_SOURCE_DIR}/cmake/syntax-check.sh ${CMAKE_CXX_COMPILER_LAUNCHER})
    set_target_properties(${check} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
    target_compile_options(${check} PRIVATE -O0)
    if(CLIENT_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${check} PRIVATE -Wno-subobject-linkage)
    endif()
    target_link_libraries(${check} PRIVATE ${arg_LAYERS} lib_testing GTest::gmock GTest::gtest)
  endif()
  # Determinism*Tests.cpp replay recorded runs bit for bit. They also form an
  # executable of their own, <name>_determinism, so that the stage checking
  # them under another compiler and optimiser builds only them and the layers
  # they need (target determinism_all).
  set(dsrcs ${tsrcs})
  list(FILTER dsrcs INCLUDE REGEX "/tests/Determinism[^/]*\\.cpp$")
  list(FILTER tsrcs EXCLUDE REGEX "/tests/Determinism[^/]*\\.cpp$")
  foreach(kind tests determinism)
    if(kind STREQUAL "tests")
      set(target ${name})
      set(srcs ${tsrcs})
    else()
      set(target ${name}_determinism)
      set(srcs ${dsrcs})
    endif()
    if(NOT srcs)
      continue()
    endif()
    list(LENGTH srcs nfiles)
    if(CLIENT_UNITY)
      client_unity_sources(${target} srcs SIZE ${CLIENT_UNITY_TEST_BATCH} WRAP ${srcs})
    endif()
    add_executable(${target} ${srcs})
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
      # Test bodies are mostly gtest macros and set-up: unoptimised, they
      # compile in less than half the time under the sanitizers; the layers
      # under test keep their optimisation, so the run is hardly slower.
      target_compile_options(${target} PRIVATE -O0)
    endif()
    if(CLIENT_FUZZ)
      # Coverage counters serve the fuzz targets, not the tests' own code.
      target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    if(CLIENT_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A fixture in a file's anonymous namespace is a header's to GCC once
      # the file is included into a batch; it stays private to the batch.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    client_executable(${target} ${forward})
    target_link_libraries(${target} PRIVATE lib_testing GTest::gmock GTest::gtest GTest::gtest_main)
    if(CLIENT_TEST_SHARDS GREATER 0)
      set(shards ${nfiles})
      if(shards GREATER CLIENT_TEST_SHARDS)
        set(shards ${CLIENT_TEST_SHARDS})
      endif()
      if(shards LESS 1)
        set(shards 1)
      endif()
      math(EXPR last "${shards} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${target}.shard${shard} COMMAND ${target} --gtest_brief=1)
        set_tests_properties(${target}.shard${shard} PROPERTIES
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
        if(arg_COST)
          set_tests_properties(${target}.shard${shard} PROPERTIES COST ${arg_COST})
        endif()
      endforeach()
    else()
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    endif()
    if(kind STREQUAL "determinism")
      if(NOT TARGET determinism_all)
        add_custom_target(determinism_all)
      endif()
      add_dependencies(determinism_all ${target})
      set_property(GLOBAL APPEND PROPERTY CLIENT_DETERMINISM_TESTS ${target})
    endif()
  endforeach()
endfunction()

# client_layer_tests_targets(<name> <out>): the test executables made for the
# layer tests <name> (and their g++ check objects), so that a layer can give
# them the same settings.
function(client_layer_tests_targets name out)
  set(targets)
  foreach(target ${name} ${name}_determinism ${name}_gxx_check)
    if(TARGET ${target})
      list(APPEND targets ${target})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# client_reads_content(<target> [PACKAGED]): <target> reads the sample content
# the build compiles (tools/: content_data; PACKAGED: the packaged folder,
# content_package) when it runs, never when it compiles. Its link waits for
# the data (a library's: the link of what takes it), its objects do not: as a
# target dependency the data held back every test batch above the battle
# until the battle layers, the content compiler and its run were done, the
# slowest chain of a cold build.
function(client_reads_content target)
  cmake_parse_arguments(arg "PACKAGED" "" "" ${ARGN})
  set(stamp ${CMAKE_BINARY_DIR}/content/.compiled)
  if(arg_PACKAGED)
    set(stamp ${CMAKE_BINARY_DIR}/packaged/.packaged)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${stamp})
  else()
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_DEPENDS ${stamp})
  endif()
endfunction()

# client_forbid_links(<target> PREFIX <prefix>): fails the configure step when
# a library named <prefix>... is anywhere in <target>'s link closure (what
# it links and what those link, transitively).
function(client_forbid_links target)
  cmake_parse_arguments(arg "" "PREFIX" "" ${ARGN})
  set(seen)
  get_target_property(pending ${target} LINK_LIBRARIES)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^${arg_PREFIX}")
      message(FATAL_ERROR "${target} links ${lib}: no ${arg_PREFIX}* library may reach it")
    endif()
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(more ${lib} LINK_LIBRARIES)
    endif()
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
endfunction()
