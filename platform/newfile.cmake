# Creating a file only when its name is free, for every backend.

if(WIN32)
  target_sources(ox_platform_win32_archive PRIVATE win32/Win32NewFile.cpp)
else()
  target_sources(ox_platform_posix PRIVATE posix/PosixNewFile.cpp)
  target_sources(ox_platform_host_archive PRIVATE host/HostNewFile.cpp)
  target_sources(ox_platform_sim_archive PRIVATE sim/SimNewFile.cpp)
endif()
