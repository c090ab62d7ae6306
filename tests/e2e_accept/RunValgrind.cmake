# Runs the program headless under memcheck with the session script; fails on any error valgrind
# reports, on a crash, or when the program did not reach its normal end.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tmp)
configure_file(${SCRIPT} ${WORK}/input.txt COPYONLY)
execute_process(
  COMMAND env -u DISPLAY -u WAYLAND_DISPLAY PLOTIX_VIDEO=headless PLOTIX_INPUT=input.txt TEMP=${WORK}/tmp
          PLOTIX_PRINTER=printer.out
          ${VALGRIND} --tool=memcheck --error-exitcode=99 --track-origins=yes --suppressions=${SUPP}
          --log-file=valgrind.log ${PLOTIX} /demo
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(READ ${WORK}/valgrind.log log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${err}\n${log}")
endif()
if(NOT log MATCHES "ERROR SUMMARY: 0 errors")
  message(FATAL_ERROR "valgrind reported errors:\n${log}")
endif()
if(NOT out MATCHES "Код завершения : 0\\.")
  message(FATAL_ERROR "no normal end:\n${out}\n${err}")
endif()
if(NOT EXISTS ${WORK}/printer.out)
  message(FATAL_ERROR "the demonstration table was not printed")
endif()
