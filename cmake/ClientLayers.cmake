# One static library per layer folder; sources are picked up by glob so that
# adding a file needs no edit here. tests/ holds the layer's test executable.
function(client_layer name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/${dir}/tests/")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# Executables take every object of the layers they link, so that objects that
# only register something at static initialisation (self-tests) are kept, and
# export their symbols so that captured call stacks can be named.
# A layer names the layers it depends on in one direction only (never a cycle):
# CMake would repeat a cycle on the link line and the whole-archive link would
# define its symbols twice. Where a lower layer calls up (core's pools log
# through log/, which is built on core's values), the call resolves because the
# executable takes every layer whole. Pass the layers dependents first.
function(client_link_layers target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  foreach(lib ${ARGN})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

function(client_layer_tests name dir)
  if(NOT CLIENT_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${name} ${tsrcs})
  client_link_layers(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
