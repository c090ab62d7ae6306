# The translation catalogue's build steps, run by cmake -P:
#
#   -DSTEP=check -DSOURCES=<file with one source path a line> -DPO=en.po -DDATA=data.pot
#           -DPOT=out.pot -DSTAMP=out.stamp
#       extracts every text of the sources marked with lang::T or lang::N (xgettext) and fails
#       when a Russian literal stands outside them and is not listed in DATA (data of a file
#       format), when a text is missing from the catalogue, untranslated or fuzzy (msgcmp), or
#       when the catalogue does not compile cleanly (msgfmt --check); the stamp is written on
#       success.
#   -DSTEP=embed -DMO=en.mo -DOUT=Catalogue.cpp
#       writes the compiled catalogue as a C++ array.

# What the gettext tools say on standard error, less their note that a text holds a control
# character: the box texts hold the CR of their line breaks on purpose.
function(plotix_gettext_said said)
  string(REGEX REPLACE "[^\n]*should not contain the '[^']*' escape sequence\n?" "" said "${said}")
  if(NOT said STREQUAL "")
    message(WARNING "${said}")
  endif()
endfunction()

cmake_minimum_required(VERSION 3.20)

if(STEP STREQUAL "check")
  find_program(XGETTEXT xgettext REQUIRED)
  find_program(MSGCMP msgcmp REQUIRED)
  find_program(MSGFMT msgfmt REQUIRED)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${XGETTEXT} --from-code=UTF-8 --language=C++ --keyword= --keyword=T --keyword=N
            --no-location --sort-output --no-wrap -f ${SOURCES} -o ${POT}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "xgettext failed: ${err}")
  endif()
  if(NOT EXISTS ${POT})
    file(WRITE ${POT} "")
  endif()
  # A Russian literal outside lang::T and lang::N is a text that would stay Russian in the
  # English interface, unless it is data of a file format (DATA lists those).
  find_program(MSGCOMM msgcomm REQUIRED)
  find_program(MSGGREP msggrep REQUIRED)
  set(utf8 ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8)
  # msgcomm and msggrep write no file when nothing is left: no old one may stand in for it.
  file(REMOVE ${POT}.all ${POT}.raw ${POT}.russian ${POT}.odd)
  execute_process(
    COMMAND ${utf8} ${XGETTEXT} --from-code=UTF-8 --language=C++ --extract-all --no-location --sort-output
            --no-wrap -f ${SOURCES} -o ${POT}.all
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "xgettext failed: ${err}")
  endif()
  execute_process(COMMAND ${utf8} ${MSGCOMM} --unique --no-wrap ${POT}.all ${POT} -o ${POT}.raw ERROR_VARIABLE said)
  plotix_gettext_said("${said}")
  execute_process(COMMAND ${utf8} ${MSGGREP} --msgid -E -e "[А-яЁё]" ${POT}.raw -o ${POT}.russian ERROR_VARIABLE said)
  plotix_gettext_said("${said}")
  if(NOT EXISTS ${POT}.russian)
    file(WRITE ${POT}.russian "")
  endif()
  # Those not in DATA, and entries of DATA no source has any more.
  execute_process(COMMAND ${utf8} ${MSGCOMM} --unique --no-wrap ${POT}.russian ${DATA} -o ${POT}.odd ERROR_VARIABLE said)
  plotix_gettext_said("${said}")
  set(raw "")
  set(stale "")
  if(EXISTS ${POT}.odd)
    execute_process(COMMAND ${utf8} ${MSGCOMM} --more-than=1 --no-wrap ${POT}.odd ${POT}.russian
                    OUTPUT_VARIABLE raw ERROR_VARIABLE said)
    plotix_gettext_said("${said}")
    execute_process(COMMAND ${utf8} ${MSGCOMM} --more-than=1 --no-wrap ${POT}.odd ${DATA} OUTPUT_VARIABLE stale
                    ERROR_VARIABLE said)
    plotix_gettext_said("${said}")
  endif()
  string(REGEX MATCHALL "\nmsgid [^\n]*" raw "\n${raw}")
  string(REGEX MATCHALL "\nmsgid [^\n]*" stale "\n${stale}")
  list(FILTER raw EXCLUDE REGEX "msgid \"\"$")
  list(FILTER stale EXCLUDE REGEX "msgid \"\"$")
  if(raw)
    string(REPLACE ";" "" raw "${raw}")
    message(FATAL_ERROR "Russian texts outside lang::T and lang::N: wrap them (and add them to the "
                        "catalogue ${PO}), or, when one is data of a file format, list it in ${DATA}:${raw}")
  endif()
  if(stale)
    string(REPLACE ";" "" stale "${stale}")
    message(FATAL_ERROR "Entries of ${DATA} that no source has any more (remove them):${stale}")
  endif()

  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${MSGCMP} ${PO} ${POT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    # msgcmp names the places in the template; the texts themselves are what a developer needs.
    set(missing "")
    string(REGEX MATCHALL "[^\n]*\\.pot:[0-9]+:" places "${err}")
    foreach(place ${places})
      string(REGEX REPLACE ".*\\.pot:([0-9]+):" "\\1" line "${place}")
      # The entry around that line: from its msgid up to its msgstr.
      execute_process(COMMAND awk -v n=${line}
                              "{ l[NR] = $0 } /^msgid/ && NR <= n { s = NR } END { for (i = s; i <= NR && l[i] !~ /^msgstr/; i++) print l[i] }"
                              ${POT} OUTPUT_VARIABLE text)
      string(APPEND missing "${text}")
    endforeach()
    message(FATAL_ERROR "Texts of the program missing from the catalogue ${PO} "
                        "(add them with their English translation, or run msgmerge):\n${missing}\n${err}${out}")
  endif()
  execute_process(COMMAND ${MSGFMT} --check --statistics -o /dev/null ${PO}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR err MATCHES "fuzzy|untranslated")
    message(FATAL_ERROR "The catalogue ${PO} is not complete and clean:\n${err}${out}")
  endif()
  file(WRITE ${STAMP} "${err}")
elseif(STEP STREQUAL "embed")
  file(READ ${MO} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
         bytes "${bytes}")
  file(WRITE ${OUT}.tmp
       "// Generated from the English catalogue by the build; not to be edited.\n"
       "#include \"platform/lang/Catalogue.h\"\n\nnamespace lang {\n\n"
       "const unsigned char kEnglishCatalogue[] = {\n${bytes}0};\n"
       "const std::size_t kEnglishCatalogueSize = ${size};\n\n}  // namespace lang\n")
  file(RENAME ${OUT}.tmp ${OUT})
else()
  message(FATAL_ERROR "STEP must be check or embed")
endif()
