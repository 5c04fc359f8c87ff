# The application's smoke run as a test: `velmo --smoke` must exit with status 0 and log
# that it restored the session and stopped. (A pass pattern on its own would let a
# crashing or failing run pass.) CTest calls: cmake -DVELMO=<executable> -P CheckSmokeRun.cmake
execute_process(COMMAND "${VELMO}" --smoke
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
message("${output}")
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "velmo --smoke ended with status ${status}")
endif()
if(NOT output MATCHES "Session restored: .*Velmo stopped")
    message(FATAL_ERROR "velmo --smoke did not log the restored session and its stop")
endif()
