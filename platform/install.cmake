# Folders, shell links and starting the installed program, for win32 and sim.

if(WIN32)
  target_sources(ox_platform_win32_archive PRIVATE win32/Win32Install.cpp)
  target_link_libraries(ox_platform_win32_archive PUBLIC ole32 uuid)
else()
  target_sources(ox_platform_sim_archive PRIVATE sim/SimInstall.cpp)
endif()
