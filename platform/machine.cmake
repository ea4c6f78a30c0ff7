# Drives, the user's account, local groups and a control's window for win32
# and sim; the sim file also simulates the shell namespace and its
# folder-browse dialog.

if(WIN32)
  target_sources(ox_platform_win32_archive PRIVATE
    win32/Win32Machine.cpp
    win32/Win32WindowHandle.cpp
  )
else()
  target_sources(ox_platform_sim_archive PRIVATE sim/SimMachine.cpp)
endif()
