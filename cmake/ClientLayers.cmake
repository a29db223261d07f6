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
# once per file, which makes the sanitized builds about twice as fast. Helpers
# in anonymous namespaces therefore need names that are unique within their
# layer. The batches include sources by their path below the source tree, so
# that a compiler cache shares them between checkouts.
option(CLIENT_UNITY "Compile the layer libraries in batches of sources" ON)
set(CLIENT_UNITY_BATCH 8 CACHE STRING "Sources per batch of a layer library")

function(client_unity_sources name out)
  set(batches)
  set(text)
  set(count 0)
  set(index 0)
  set(all ${ARGN})
  list(LENGTH all total)
  set(seen 0)
  foreach(src ${all})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR seen "${seen} + 1")
    if(count EQUAL CLIENT_UNITY_BATCH OR seen EQUAL total)
      set(batch ${CMAKE_BINARY_DIR}/unity/${name}_${index}.cpp)
      # Written only when it changes, so that a configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Generated: one batch of ${name}.\n${text}" @ONLY)
      list(APPEND batches ${batch})
      set(text)
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

function(client_layer name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/${dir}/tests/")
  set(registrars ${srcs})
  list(FILTER registrars INCLUDE REGEX "SelfTests\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "SelfTests\\.cpp$")
  if(CLIENT_UNITY AND srcs)
    client_unity_sources(${name} srcs ${srcs})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
  if(registrars)
    add_library(${name}_registrars OBJECT ${registrars})
    target_link_libraries(${name}_registrars PUBLIC ${name})
    set_property(GLOBAL APPEND PROPERTY CLIENT_REGISTRAR_LAYERS ${name})
  endif()
endfunction()

# An executable of the client: links the named layers (and through them
# everything below) and exports its symbols so that captured call stacks can
# be named. REGISTRARS names the layers whose self-test registrations it
# takes; ALL_REGISTRARS takes those of every layer defined so far.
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
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# The layer's test executable over <dir>/tests/*.cpp, linked with the named
# layers (the top ones are enough) and the shared test support.
function(client_layer_tests name dir)
  if(NOT CLIENT_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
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
    add_executable(${target} ${srcs})
    client_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE lib_testing GTest::gmock GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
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
# layer tests <name>, so that a layer can give them the same settings.
function(client_layer_tests_targets name out)
  set(targets)
  foreach(target ${name} ${name}_determinism)
    if(TARGET ${target})
      list(APPEND targets ${target})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
