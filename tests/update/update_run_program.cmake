# The real program with a job dispatch that always runs the update and launch, for the
# end-to-end tests of the update run under Wine (tests/update/update_run_win_test.cpp). Included
# from tests/update/CMakeLists.txt after update_win_test is defined.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

add_executable(starter_update_run WIN32
  ${CMAKE_SOURCE_DIR}/tests/app/test_program_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_dispatch.cpp
  ${CMAKE_SOURCE_DIR}/resources/starter.rc)
target_link_libraries(starter_update_run PRIVATE test_files app_shell report app_core ui framework platform
  update comctl32 ole32 shell32)

if(TARGET update_win_test)
  add_dependencies(update_win_test starter_update_run wejscie)
  target_compile_definitions(update_win_test PRIVATE
    UPDATE_RUN_EXE="$<TARGET_FILE:starter_update_run>"
    SAMPLE_CLIENT_EXE="$<TARGET_FILE:wejscie>")
endif()

# The signed publication the tests of signed updates serve (signed_update_win_test.cpp), made by
# the native publisher with keys of its own; nothing of it is committed. The tests run the real
# program, one at a time (its single-instance guard), hence serially.
set(signed_fixture ${CMAKE_CURRENT_BINARY_DIR}/signed_fixture)
add_custom_command(OUTPUT ${signed_fixture}/key.pub
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_signed_fixture.sh ${CMAKE_BINARY_DIR}/native/publish/publish
          $<TARGET_FILE:wejscie> ${signed_fixture}
  DEPENDS native wejscie ${CMAKE_CURRENT_LIST_DIR}/make_signed_fixture.sh
  COMMENT "Signed test publication")
add_custom_target(signed_fixture DEPENDS ${signed_fixture}/key.pub)
file(GLOB signed_support CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/support/*.cpp)
add_executable(signed_update_win_test ${CMAKE_CURRENT_LIST_DIR}/signed_update_win_test.cpp ${signed_support})
target_link_libraries(signed_update_win_test PRIVATE update test_driver test_files shell32 GTest::gtest_main
  GTest::gmock)
add_dependencies(signed_update_win_test signed_fixture starter_update_run wejscie)
target_compile_definitions(signed_update_win_test PRIVATE
  TEST_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/server/test_server.py"
  SIGNED_FIXTURE="${signed_fixture}"
  UPDATE_RUN_EXE="$<TARGET_FILE:starter_update_run>"
  SAMPLE_CLIENT_EXE="$<TARGET_FILE:wejscie>")
gtest_discover_tests(signed_update_win_test TEST_PREFIX "win." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS wine TIMEOUT 180 RUN_SERIAL TRUE)
