# One static library per layer folder; sources are picked up by glob so that
# adding a file needs no edit here. tests/ holds the layer's test executable.
# Each layer links the layers directly below it that it uses, so a target
# names only the top layers it needs and CMake brings the rest in order.
#
# A layer's *SelfTests.cpp files only register built-in self-tests at static
# initialisation: nothing refers to them, so an archive would never give them
# to the linker. They form an object library <name>_registrars that the
# executables running those self-tests take (client_executable REGISTRARS).
function(client_layer name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/${dir}/tests/")
  set(registrars ${srcs})
  list(FILTER registrars INCLUDE REGEX "SelfTests\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "SelfTests\\.cpp$")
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
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${name} ${tsrcs})
  client_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE lib_testing GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
