# Runs the trainer with its default seed and compares the result with the
# committed weights file.
execute_process(COMMAND "${TRAIN}" --out "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kalmera_train failed: ${status}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${EXPECTED}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "trained weights differ from ${EXPECTED}; rerun kalmera_train --out and commit")
endif()
