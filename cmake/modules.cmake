# bbs_module(NAME name [DEPS ...]): a static library of every .cpp in the
# current directory except *_test.cpp and *_main.cpp, and a test program of
# every *_test.cpp beside it. Files are globbed so that adding a concept
# means adding its files, nothing else.
# Tests name their scratch directories after themselves under /tmp, not
# under a temporary directory of the build's own: the board's system
# directory has room for 80 characters, and a longer prefix would push a
# test's store past it.

function(bbs_module)
  cmake_parse_arguments(M "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(FILTER srcs EXCLUDE REGEX "(_test|_main|_bench)\\.cpp$")
  if(srcs)
    add_library(${M_NAME} STATIC ${srcs})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
  else()
    add_library(${M_NAME} INTERFACE)
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS})
  endif()
  if(tests)
    add_executable(${M_NAME}_tests ${tests})
    target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME} ${M_TEST_DEPS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${M_NAME}_tests PRIVATE
      BBS_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BBS_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${M_NAME}_tests DISCOVERY_TIMEOUT 60
      # One ENVIRONMENT per variable: the discovery script flattens a list
      # value, so everything after its first item would be lost.
      PROPERTIES
        ENVIRONMENT "BBS_BINARY_DIR=${CMAKE_BINARY_DIR}"
        ENVIRONMENT "BBS_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
