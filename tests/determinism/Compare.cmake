# Runs plumwick-sim on SCRIPT, keeps its output in OUTPUT and compares the output's SHA-256
# with the one committed in EXPECTED. A mismatch leaves OUTPUT behind, to be compared with
# that of another build.
#   cmake -DSIM=<plumwick-sim> -DSCRIPT=<script> -DEXPECTED=<sha256 file> -DOUTPUT=<file>
#         -P Compare.cmake
execute_process(COMMAND ${SIM} ${SCRIPT} OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE err
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "plumwick-sim failed (${status}): ${err}")
endif()
file(SHA256 ${OUTPUT} actual)
file(STRINGS ${EXPECTED} expected LIMIT_COUNT 1 REGEX "^[0-9a-f]+")
string(REGEX MATCH "^[0-9a-f]+" expected "${expected}")
if(NOT actual STREQUAL expected)
  file(STRINGS ${OUTPUT} lines)
  list(LENGTH lines count)
  message(FATAL_ERROR "the output of ${SCRIPT} differs from the committed one:\n"
    "  expected SHA-256 ${expected}\n  actual   SHA-256 ${actual} (${count} lines in ${OUTPUT})")
endif()
