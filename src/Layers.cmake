# The layer check. A library links and includes only the layers below its own; a unit test
# links its layer and those below, plus the test support, and includes only what it links.
# So an upward dependency cannot creep in unseen; the few upward calls the system needs go
# through procedure variables instead.
#
# Two halves:
# - The links, when the build is configured: every target's link items with the generator
#   expressions taken apart (every branch counts) and the interface and imported targets
#   followed to the end, so that a link through $<BUILD_INTERFACE:...> or through plotix_all
#   is a link all the same.
# - The includes, when each library or test has been built: LayerCheck.cmake reads the
#   dependency files the compiler wrote for its translation units, so what counts is the
#   header the compiler opened, however the include was spelt ("../app/Chart.h",
#   <app/Chart.h>, gfx/../app/Chart.h) and however deep in other headers it sits.
#
# A file belongs to the library built from it; a header to the library of the source of the
# same name, else to the highest library with sources in its folder or the nearest folder
# above (private/ folders belong to the folder above them). A private/ header is for its own
# library (and for the tests that link that library directly).


# The targets `tgt` links, directly: its own link items and its interface's, aliases
# resolved, generator expressions taken apart (each name in them that is a target counts).
function(plotix_link_items tgt out)
  set(items "")
  get_target_property(type ${tgt} TYPE)
  set(props INTERFACE_LINK_LIBRARIES)
  get_target_property(imported ${tgt} IMPORTED)
  if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
    list(APPEND props LINK_LIBRARIES)
  endif()
  foreach(prop ${props})
    get_target_property(values ${tgt} ${prop})
    if(NOT values)
      continue()
    endif()
    foreach(value ${values})
      if(value MATCHES "\\$<")
        string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${value}")
      else()
        set(names "${value}")
      endif()
      foreach(name ${names})
        if(TARGET ${name})
          get_target_property(aliased ${name} ALIASED_TARGET)
          if(aliased)
            set(name ${aliased})
          endif()
          list(APPEND items ${name})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES items)
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# Everything `tgt` ends up linked with: the closure of its link items.
function(plotix_link_closure tgt out)
  get_property(done GLOBAL PROPERTY PLOTIX_CLOSURE_${tgt} SET)
  if(done)
    get_property(closure GLOBAL PROPERTY PLOTIX_CLOSURE_${tgt})
    set(${out} ${closure} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY PLOTIX_CLOSURE_${tgt} "")  # a cycle ends here
  plotix_link_items(${tgt} direct)
  set(closure ${direct})
  foreach(dep ${direct})
    plotix_link_closure(${dep} more)
    list(APPEND closure ${more})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY PLOTIX_CLOSURE_${tgt} "${closure}")
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# Writes what LayerCheck.cmake needs to check one target's translation units, and runs it
# (target layers_<target>, part of the build) each time the target has been built again.
function(plotix_layer_include_check tgt kind rank allowed private_ok own_dir)
  set(PLOTIX_LAYER_DIR ${PROJECT_BINARY_DIR}/layers)
  set(PLOTIX_LAYER_SCRIPT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/LayerCheck.cmake)
  get_target_property(bin ${tgt} BINARY_DIR)
  set(map ${PLOTIX_LAYER_DIR}/${tgt}.cmake)
  file(WRITE ${map}.in
       "set(me ${tgt})\nset(kind ${kind})\nset(rank ${rank})\nset(allowed \"${allowed}\")\n"
       "set(private_ok \"${private_ok}\")\nset(own_dir \"${own_dir}\")\n"
       "set(objects \"${bin}/CMakeFiles/${tgt}.dir\")\nset(workdir \"${bin}\")\n")
  configure_file(${map}.in ${map} COPYONLY)
  set(stamp ${PLOTIX_LAYER_DIR}/${tgt}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} -DOWNERS=${PLOTIX_LAYER_DIR}/owners.cmake
            -DTOP=${PROJECT_SOURCE_DIR} -P ${PLOTIX_LAYER_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${tgt} $<TARGET_FILE:${tgt}> ${map} ${PLOTIX_LAYER_DIR}/owners.cmake ${PLOTIX_LAYER_SCRIPT}
    COMMENT "Checking the layers of ${tgt}"
    VERBATIM)
  add_custom_target(layers_${tgt} ALL DEPENDS ${stamp})
endfunction()

function(plotix_check_layers)
  set(layers ${ARGN})
  get_property(libs GLOBAL PROPERTY PLOTIX_LIBS)
  set(PLOTIX_LAYER_DIR ${PROJECT_BINARY_DIR}/layers)
  set(problems "")
  foreach(lib ${libs})
    string(REGEX REPLACE "^plotix_" "" name ${lib})
    list(FIND layers ${name} rank)
    if(rank EQUAL -1)
      message(FATAL_ERROR "layers: ${lib} is in no layer; add it to the list in src/CMakeLists.txt")
    endif()
    set(rank_${lib} ${rank})
    set_property(GLOBAL PROPERTY PLOTIX_RANK_${lib} ${rank})
  endforeach()

  # Links: nothing a library ends up linked with is of its own layer or above.
  foreach(lib ${libs})
    plotix_link_closure(${lib} closure)
    foreach(dep ${closure})
      if(DEFINED rank_${dep} AND NOT rank_${dep} LESS rank_${lib})
        list(APPEND problems "${lib} links ${dep}, which is not in a layer below its own")
      endif()
    endforeach()
  endforeach()

  # Who owns which file (see the top).
  set(owners "# Written by src/Layers.cmake: the library of every source, the highest library of every folder.\n")
  foreach(lib ${libs})
    string(APPEND owners "set(rank_${lib} ${rank_${lib}})\n")
    get_target_property(sources ${lib} SOURCES)
    get_target_property(dir ${lib} SOURCE_DIR)
    foreach(file ${sources})
      if(NOT IS_ABSOLUTE ${file})
        set(file ${dir}/${file})
      endif()
      cmake_path(NORMAL_PATH file)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${file} NORMALIZE inside)
      if(NOT inside)
        continue()  # generated
      endif()
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
      string(APPEND owners "set(owner_${rel} ${lib})\n")
      cmake_path(GET rel PARENT_PATH folder)
      if(NOT DEFINED folder_${folder} OR rank_${lib} GREATER rank_${folder_${folder}})
        set(folder_${folder} ${lib})
        list(APPEND folders ${folder})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder ${folders})
    string(APPEND owners "set(folder_${folder} ${folder_${folder}})\n")
  endforeach()
  file(WRITE ${PLOTIX_LAYER_DIR}/owners.cmake.in "${owners}")
  configure_file(${PLOTIX_LAYER_DIR}/owners.cmake.in ${PLOTIX_LAYER_DIR}/owners.cmake COPYONLY)

  # Includes, once each library is built: its own layer and those below.
  foreach(lib ${libs})
    set(allowed "")
    foreach(other ${libs})
      if(NOT rank_${other} GREATER rank_${lib})
        list(APPEND allowed ${other})
      endif()
    endforeach()
    plotix_layer_include_check(${lib} library ${rank_${lib}} "${allowed}" ${lib} "")
  endforeach()

  if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "layers: a layer may use only the layers below it:\n  ${text}")
  endif()
endfunction()

# Every target made in `dir` and the folders below it.
function(plotix_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    plotix_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The tests: every target made under tests/. A test's layer is the highest library it links
# itself or through its own folder's helpers; what it links through the shared support
# (tests/support: the machine fixture) stays within that layer, apart from what the base of
# the shared support (plotix_test_support) links for every test. It includes only headers of
# libraries it is linked with (private ones too: a test may look inside the records), the
# shared support's and its own folder's.
function(plotix_check_test_layers tests_dir)
  get_property(libs GLOBAL PROPERTY PLOTIX_LIBS)
  foreach(lib ${libs})
    get_property(rank_${lib} GLOBAL PROPERTY PLOTIX_RANK_${lib})
  endforeach()
  plotix_targets_below(${tests_dir} targets)
  foreach(tgt ${targets})
    get_target_property(dir ${tgt} SOURCE_DIR)
    if(dir STREQUAL "${tests_dir}/support")
      set(is_support_${tgt} TRUE)
    endif()
  endforeach()
  set(base "")
  if(TARGET plotix_test_support)
    plotix_link_closure(plotix_test_support base)
  endif()
  set(problems "")
  foreach(tgt ${targets})
    get_target_property(type ${tgt} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      continue()
    endif()
    plotix_link_items(${tgt} direct)
    set(own "")
    set(support "")
    foreach(dep ${direct})
      if(is_support_${dep})
        list(APPEND support ${dep})
      else()
        plotix_link_closure(${dep} more)
        list(APPEND own ${dep} ${more})
      endif()
    endforeach()
    set(layer -1)
    set(top "")
    foreach(dep ${own})
      if(DEFINED rank_${dep} AND rank_${dep} GREATER layer)
        set(layer ${rank_${dep}})
        set(top ${dep})
      endif()
    endforeach()
    foreach(s ${support})
      plotix_link_closure(${s} through)
      set(highest -1)
      foreach(dep ${through})
        if(DEFINED rank_${dep} AND rank_${dep} GREATER highest AND NOT dep IN_LIST base)
          set(highest ${rank_${dep}})
          set(above ${dep})
        endif()
      endforeach()
      if(highest GREATER layer)
        if(top)
          list(APPEND problems "${tgt} (a test of ${top}) links ${above} through ${s}, a layer above")
        else()
          list(APPEND problems "${tgt} (a test of no library) links ${above} through ${s}")
        endif()
      endif()
    endforeach()
    plotix_link_closure(${tgt} closure)
    set(allowed "")
    foreach(dep ${closure})
      if(DEFINED rank_${dep})
        list(APPEND allowed ${dep})
      endif()
    endforeach()
    get_target_property(dir ${tgt} SOURCE_DIR)
    file(RELATIVE_PATH own_dir ${PROJECT_SOURCE_DIR} ${dir})
    plotix_layer_include_check(${tgt} test ${layer} "${allowed}" "${allowed}" ${own_dir})
  endforeach()
  if(problems)
    list(REMOVE_DUPLICATES problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "layers: a unit test links its layer and those below, plus the test support:\n  ${text}")
  endif()
endfunction()
