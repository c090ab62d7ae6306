# The translation catalogue's build steps, run by cmake -P:
#
#   -DSTEP=check -DSOURCES=<file with one source path a line> -DPO=en.po -DPOT=out.pot -DSTAMP=out.stamp
#       extracts every text of the sources marked with lang::T or lang::N (xgettext) and fails
#       when one is missing from the catalogue, untranslated or fuzzy (msgcmp), or when the
#       catalogue does not compile cleanly (msgfmt --check); the stamp is written on success.
#   -DSTEP=embed -DMO=en.mo -DOUT=Catalogue.cpp
#       writes the compiled catalogue as a C++ array.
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
