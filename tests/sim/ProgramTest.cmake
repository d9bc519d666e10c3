# Runs the built plumwick-sim on the script files beside this one and checks its exit status,
# standard output and standard error.
#   cmake -DSIM=<plumwick-sim> -DDIR=<this directory> -P ProgramTest.cmake

function(run_sim)
  cmake_parse_arguments(R "" "INPUT" "ARGS" ${ARGN})
  if(R_INPUT)
    execute_process(COMMAND ${SIM} ${R_ARGS} INPUT_FILE ${R_INPUT}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND ${SIM} ${R_ARGS}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: expected [${expected}], got [${actual}]")
  endif()
endfunction()

# A script that plays and closes: two dump lines, nothing on standard error, status 0.
foreach(mode file stdin)
  if(mode STREQUAL "file")
    run_sim(ARGS ${DIR}/play.sim)
  else()
    run_sim(INPUT ${DIR}/play.sim)
  endif()
  expect("play.sim (${mode}) status" "${status}" "0")
  expect("play.sim (${mode}) standard error" "${err}" "")
  # Exactly two lines, each one dump; the second after 60 ms in the larger window.
  set(dump "{\"time\": [0-9]+, \"courseSeed\": [0-9]+, \"form\": {[^\n]*}\n")
  if(NOT out MATCHES "^${dump}${dump}$")
    message(FATAL_ERROR "play.sim (${mode}): not two dump lines:\n${out}")
  endif()
  if(NOT out MATCHES "^{\"time\": 0, [^\n]*\n{\"time\": 60, [^\n]*\"clientWidth\": 800, \"clientHeight\": 600,")
    message(FATAL_ERROR "play.sim (${mode}): unexpected dumps:\n${out}")
  endif()
endforeach()

# A script with an error on its third line: status 2, the message names the line.
run_sim(ARGS ${DIR}/bad.sim)
expect("bad.sim status" "${status}" "2")
expect("bad.sim standard error" "${err}" "plumwick-sim: line 3: size: negative size '-640' for W\n")
expect("bad.sim standard output" "${out}" "")

# A script that does not exist.
run_sim(ARGS ${DIR}/no-such-script.sim)
expect("missing script status" "${status}" "2")
if(NOT err MATCHES "^plumwick-sim: line 1: cannot read '.*no-such-script.sim': ")
  message(FATAL_ERROR "missing script: unexpected error [${err}]")
endif()

# Endless input without line feeds stops at the longest line a script may have.
run_sim(INPUT /dev/zero)
expect("endless input status" "${status}" "2")
expect("endless input standard error" "${err}"
  "plumwick-sim: line 1: the line is longer than 65536 bytes\n")

# Without any font the texts are drawn as boxes, which is said once, and the shots are made.
set(work ${CMAKE_CURRENT_BINARY_DIR}/plumwick_sim_program_test)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(WRITE ${work}/shots.sim "shot ${work}/one.png\nshot ${work}/two.png 2\n")
set(ENV{FONTCONFIG_FILE} ${DIR}/no-fonts.conf)
run_sim(INPUT ${work}/shots.sim)
expect("no fonts status" "${status}" "0")
expect("no fonts standard error" "${err}" "plumwick-sim: no font found; texts are drawn as boxes\n")
foreach(shot one two)
  if(NOT EXISTS ${work}/${shot}.png)
    message(FATAL_ERROR "no fonts: the shot ${shot}.png was not written")
  endif()
endforeach()
file(REMOVE_RECURSE ${work})
