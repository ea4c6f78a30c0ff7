# The installation run end to end (RunTest.cpp): fixture installers whose
# packs are made with oxpack at build time from fixture/run/:
#   run/sfx    self-extracting: Setup.pak, and Data.pak for the scenario to
#              append to Setup.exe; src/ holds the files as packed
#   run/disks  three disks: Setup.pak, Data1.pak to Data3.pak
#   run/long   self-extracting, sixteen files of 2 MB each
#   run/uninst-sfx    self-extracting, version 1.0, for the uninstaller's scenarios
#   run/uninst-disks  two disks
#   run/uninst-v2     version 2.0 of uninst-sfx, to update it
# The uninstaller in the main pack is the fixture window, or in the uninst-
# fixtures the real Uninst.exe carrying the fixture's script. DemoTest.cpp
# walks the demo's installer for `make demo` (examples/demo/run-demo).
# OptionsTest.cpp starts the run's installers with /S, /D= and /LOG=.

set(RUN_TEXTS ${CMAKE_CURRENT_SOURCE_DIR}/fixture/run)
set(RUN_FIXTURES ${E2E_FIXTURES}/run)
set(RUN_OXPACK ${PROJECT_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:oxpack>)
set(RUN_UNINSTCARRY ${PROJECT_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:uninstcarry>)

target_sources(e2e_driver PRIVATE RunSteps.cpp RunTest.cpp UninstallTest.cpp DemoTest.cpp OptionsTest.cpp)
target_include_directories(e2e_driver PRIVATE ${PROJECT_SOURCE_DIR}/uninstaller)
target_link_libraries(e2e_driver PRIVATE ox_pack ox_installer_core)

# run_fixture(KIND SCRIPT [CARRIED] DATA-PACKS...) where each data pack is
# "PACK=NAME:SIZE,NAME:SIZE..."; a SIZE of "window" copies the fixture window.
# CARRIED: the main pack's uninstaller is Uninst.exe carrying SCRIPT.
function(run_fixture kind script)
  set(dir ${RUN_FIXTURES}/${kind})
  set(packs ${ARGN})
  set(uninstaller COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:e2e_fixture_window> Uninst.exe)
  set(uninstaller_source e2e_fixture_window)
  if("${ARGV2}" STREQUAL "CARRIED")
    list(REMOVE_AT packs 0)
    set(uninstaller
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Uninst> Uninst.plain.exe
        COMMAND ${RUN_OXPACK} create Script.pak Setup.dat
        COMMAND ${RUN_UNINSTCARRY} Uninst.plain.exe Script.pak Uninst.exe)
    set(uninstaller_source Uninst uninstcarry)
  endif()
  set(commands)
  set(outputs ${dir}/Setup.pak)
  foreach(spec ${packs})
    string(REPLACE "=" ";" parts "${spec}")
    list(GET parts 0 pack)
    list(GET parts 1 files)
    string(REPLACE "," ";" files "${files}")
    set(names)
    foreach(file ${files})
      string(REPLACE ":" ";" file "${file}")
      list(GET file 0 name)
      list(GET file 1 size)
      if(size STREQUAL "window")
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:e2e_fixture_window> src/${name})
      else()
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -DOUTPUT=${dir}/src/${name} -DSIZE=${size}
                                     -P ${RUN_TEXTS}/MakeData.cmake)
      endif()
      list(APPEND names ${name}=src/${name})
    endforeach()
    list(APPEND commands COMMAND ${RUN_OXPACK} create ${pack} ${names})
    list(APPEND outputs ${dir}/${pack})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/src
    COMMAND ${CMAKE_COMMAND} -DINPUT=${RUN_TEXTS}/${script} -DOUTPUT=${dir}/Setup.dat -P ${E2E_TEXTS}/MakeText.cmake
    ${uninstaller}
    COMMAND ${RUN_OXPACK} create Setup.pak Setup.dat Uninst.exe
    ${commands}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${RUN_TEXTS}/${script} ${RUN_TEXTS}/MakeData.cmake ${E2E_TEXTS}/MakeText.cmake e2e_fixture_window oxpack
            ${uninstaller_source}
    COMMENT "Making the e2e run fixture '${kind}'")
  set(RUN_PACKS ${RUN_PACKS} ${outputs} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${RUN_FIXTURES})
set(RUN_PACKS)
run_fixture(sfx Sfx.dat.in "Data.pak=App.exe:window,Readme.txt:20000,Note.txt:30000,Level.dat:50000")
run_fixture(disks Disks.dat.in "Data1.pak=Part1.dat:30000" "Data2.pak=Part2.dat:30000" "Data3.pak=Part3.dat:30000")
set(big)
foreach(i RANGE 1 16)
  string(LENGTH "${i}" digits)
  if(digits EQUAL 1)
    set(i "0${i}")
  endif()
  list(APPEND big "Big${i}.dat:2000000")
endforeach()
string(REPLACE ";" "," big "${big}")
run_fixture(long Long.dat.in "Data.pak=${big}")
run_fixture(uninst-sfx UninstSfx.dat.in CARRIED
            "Data.pak=App.exe:window,Readme.txt:20000,Note.txt:30000,Level.dat:50000")
run_fixture(uninst-disks UninstDisks.dat.in CARRIED "Data1.pak=Part1.dat:30000" "Data2.pak=Part2.dat:30000")
run_fixture(uninst-v2 UninstV2.dat.in CARRIED "Data.pak=App.exe:window,Readme.txt:20001,New.txt:10000")
add_custom_target(e2e_run_packs ALL DEPENDS ${RUN_PACKS})

if(TARGET Setup)
  e2e_scenario(e2e_run_test "Run.*" $<TARGET_FILE:Setup>)
  e2e_scenario(e2e_uninstall_test "Uninstall.*" $<TARGET_FILE:Setup>)
  e2e_scenario(e2e_options_test "Options.*" $<TARGET_FILE:Setup>)
endif()

# The benchmark's walk through the wizard (bench/install/run), not a test.
target_sources(e2e_driver PRIVATE BenchTest.cpp)
