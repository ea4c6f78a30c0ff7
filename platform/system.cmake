# String lists for every backend; the registry, resources, the system
# version, run-time libraries and shell folders for win32 and sim (the host
# backend, for the command-line tools, has none of those).

add_library(ox_platform_lists OBJECT StringList.cpp)
target_link_libraries(ox_platform_lists PUBLIC ox_platform)

add_library(ox_platform_system OBJECT Registry.cpp ResourceStream.cpp)
target_link_libraries(ox_platform_system PUBLIC ox_platform)

if(WIN32)
  target_sources(ox_platform_win32_archive PRIVATE
    win32/Win32Shell.cpp
    win32/Win32ShellNamespace.cpp
    $<TARGET_OBJECTS:ox_platform_lists>
    $<TARGET_OBJECTS:ox_platform_system>
  )
  target_link_libraries(ox_platform_win32_archive PUBLIC shell32 advapi32 ole32 uuid)
else()
  target_sources(ox_platform_host_archive PRIVATE $<TARGET_OBJECTS:ox_platform_lists>)
  target_sources(ox_platform_sim_archive PRIVATE
    sim/SimSystem.cpp
    $<TARGET_OBJECTS:ox_platform_lists>
    $<TARGET_OBJECTS:ox_platform_system>
  )
endif()
