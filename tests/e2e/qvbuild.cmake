# Installers built by the Windows qvbuild, under Wine at build time, from the
# projects in fixture/qvbuild/ (QvbuildTest.cpp installs them), and verify
# run on them and on a copy with one byte changed.
#   qvbuild/project     the projects and their files, two of them of 1.5 MB made here
#   qvbuild/sfx         Setup.exe
#   qvbuild/disks       disk1/Setup.exe, disk1/Data1.pak, disk2/Data2.pak
#   qvbuild/sfx-signed  sfx/Setup.exe signed by osslsigncode after the build, with
#                       the throwaway certificate in qvbuild/signing/ made here

set(QV_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fixture/qvbuild)
set(QV_FIXTURE ${E2E_FIXTURES}/qvbuild)
set(QV_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:qvbuild>)
# The disks are built as for a release: no entry later than this epoch
# (2023-11-14 22:13:20 UTC), earlier than any checkout of the fixture.
set(QV_EPOCH 1700000000)
file(GLOB_RECURSE QV_INPUTS CONFIGURE_DEPENDS ${QV_SOURCE}/*)
set(QV_STAGES ${QV_FIXTURE}/project/product/データ/ステージ)
find_program(QV_OPENSSL openssl REQUIRED)
find_program(QV_OSSLSIGNCODE osslsigncode REQUIRED)
add_custom_command(
  OUTPUT ${QV_FIXTURE}/sfx/Setup.exe ${QV_FIXTURE}/disks/disk1/Setup.exe ${QV_FIXTURE}/disks/disk2/Data2.pak
         ${QV_FIXTURE}/sfx-signed/Setup.exe
  COMMAND ${CMAKE_COMMAND} -E rm -rf project
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${QV_SOURCE} project
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${QV_STAGES}/深い/面2.dat -DSIZE=1500000 -P ${RUN_TEXTS}/MakeData.cmake
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${QV_STAGES}/面1.dat -DSIZE=1500000 -P ${RUN_TEXTS}/MakeData.cmake
  COMMAND ${QV_RUN} build project/Sfx.toml -o sfx
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QV_EPOCH} ${QV_RUN} build project/Disks.toml -o disks
  COMMAND ${CMAKE_COMMAND} -E rm -rf signing sfx-signed
  COMMAND ${CMAKE_COMMAND} -E make_directory signing sfx-signed
  COMMAND ${QV_OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 36500 -subj /CN=QvE2ePublisher
          -keyout signing/key.pem -out signing/cert.pem
  COMMAND ${QV_OSSLSIGNCODE} sign -certs signing/cert.pem -key signing/key.pem -in sfx/Setup.exe
          -out sfx-signed/Setup.exe
  WORKING_DIRECTORY ${QV_FIXTURE}
  DEPENDS ${QV_INPUTS} ${RUN_TEXTS}/MakeData.cmake qvbuild
  COMMENT "Building the e2e installers with qvbuild")
add_custom_target(e2e_qvbuild_installers ALL DEPENDS ${QV_FIXTURE}/sfx/Setup.exe ${QV_FIXTURE}/disks/disk1/Setup.exe
                                                     ${QV_FIXTURE}/sfx-signed/Setup.exe)

target_sources(e2e_driver PRIVATE QvbuildTest.cpp)
target_compile_definitions(e2e_driver PRIVATE QV_EPOCH=${QV_EPOCH})
if(TARGET Setup)
  e2e_scenario(e2e_qvbuild_test "Qvbuild.*" $<TARGET_FILE:Setup>)
endif()
add_test(NAME qvbuild_verify_wine
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/qvbuild-verify.sh ${PROJECT_SOURCE_DIR}/scripts/wine-run
                 $<TARGET_FILE:qvbuild> $<TARGET_FILE:oxpack> ${QV_FIXTURE}
                 ${CMAKE_CURRENT_BINARY_DIR}/artefacts/qvbuild_verify_wine)

# The Linux qvbuild of this tree, when it has been built (make test builds it first).
set(QV_LINUX_QVBUILD ${PROJECT_SOURCE_DIR}/build/native/tools/qvbuild/qvbuild)
if(EXISTS ${QV_LINUX_QVBUILD})
  add_test(NAME qvbuild_same_bytes_as_linux
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/qvbuild-same-bytes.sh ${PROJECT_SOURCE_DIR}/scripts/wine-run
                   $<TARGET_FILE:qvbuild> ${QV_LINUX_QVBUILD} ${QV_FIXTURE}/project/Sfx.toml
                   ${CMAKE_CURRENT_BINARY_DIR}/artefacts/qvbuild_same_bytes)
endif()
