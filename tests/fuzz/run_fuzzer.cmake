# Runs a libFuzzer target for CTest (cmake -P, no shell, so that every path
# is taken whole): from a fresh copy of its seeds, which the run grows, with
# a fixed random seed so that it follows the same mutations each time.
#   FUZZER  the target      SEEDS  its seed folder     WORK  the copy
#   SECONDS how long it fuzzes      EXTRA  a folder of more inputs, read in place (or empty)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(IS_DIRECTORY "${SEEDS}")
  file(COPY "${SEEDS}/" DESTINATION "${WORK}")
endif()
set(inputs "${WORK}")
if(EXTRA)
  list(APPEND inputs "${EXTRA}")
endif()
execute_process(
  COMMAND "${FUZZER}" -seed=1 -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=10 ${inputs}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} ended with ${result}")
endif()
