# cmake -DCLI=<promilog-cli> -DDB=<prom.mdb> -P EnsureDatabase.cmake
# Puts an empty test database beside the programs unless one is there: an
# existing prom.mdb holds the operator's tests and is never touched.
if(NOT EXISTS "${DB}")
  execute_process(COMMAND "${CLI}" create-db "${DB}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "promilog-cli create-db ${DB} failed")
  endif()
endif()
