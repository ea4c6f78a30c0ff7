# The installation run with its registration and rollback, and the plain
# installer Setup.exe, which carries no main pack: one is added as the
# "PACKDATA" resource, or read from a "Setup.pak" beside it.

add_library(ox_installer_run STATIC
  Installrun.cpp
  Installreg.cpp
)
target_link_libraries(ox_installer_run PUBLIC ox_installer_form)

if(WIN32)
  add_executable(Setup WIN32 Main.cpp Setup.rc)
  target_link_libraries(Setup PRIVATE ox_installer_run ox_platform_win32)
  # Stripped: a data pack appended to the installer must follow its last section.
  target_link_options(Setup PRIVATE -s)
endif()
