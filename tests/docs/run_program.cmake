# Runs a documented program headless with a script: it must end by itself with status 0 (a
# program still waiting when the script is spent ends with status 3 instead).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${PROGRAM} --headless --script=${SCRIPT} --frames=${WORK}/frames
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with status ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
file(GLOB frames ${WORK}/frames/*.png)
if(NOT frames)
  message(FATAL_ERROR "${PROGRAM} showed no frame in a graphics mode\nstdout: ${out}")
endif()
message(STATUS "${PROGRAM}: status 0\n${out}")
