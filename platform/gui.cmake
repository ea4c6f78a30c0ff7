# Forms, controls and pictures: built once, folded into the win32 and sim
# backends (the host backend, for the command-line tools, has no forms).

if(WIN32)
  set(OX_JPEG_ROOT "" CACHE PATH "libjpeg built for Windows (include/ and lib/libjpeg.a)")
  if(NOT EXISTS "${OX_JPEG_ROOT}/lib/libjpeg.a")
    message(FATAL_ERROR "libjpeg for Windows not found in '${OX_JPEG_ROOT}': run scripts/build-libjpeg-win64")
  endif()
  add_library(ox_jpeg STATIC IMPORTED GLOBAL)
  set_target_properties(ox_jpeg PROPERTIES
    IMPORTED_LOCATION "${OX_JPEG_ROOT}/lib/libjpeg.a"
    INTERFACE_INCLUDE_DIRECTORIES "${OX_JPEG_ROOT}/include")
else()
  find_package(JPEG REQUIRED)
  set_target_properties(JPEG::JPEG PROPERTIES IMPORTED_GLOBAL TRUE)
  add_library(ox_jpeg ALIAS JPEG::JPEG)
endif()

add_library(ox_platform_gui OBJECT
  Bitmap.cpp
  Controls.cpp
  Forms.cpp
  Graphics.cpp
  JpegImage.cpp
  RichText.cpp
)
target_link_libraries(ox_platform_gui PUBLIC ox_platform ox_jpeg)

if(WIN32)
  target_sources(ox_platform_win32 PRIVATE
    win32/Win32Gui.cpp
    win32/Win32Peers.cpp
    $<TARGET_OBJECTS:ox_platform_gui>
  )
  target_link_libraries(ox_platform_win32 PUBLIC ox_jpeg comctl32 imm32)
else()
  target_sources(ox_platform_sim PRIVATE
    sim/SimGui.cpp
    $<TARGET_OBJECTS:ox_platform_gui>
  )
  target_link_libraries(ox_platform_sim PUBLIC ox_jpeg)
  # The picture decoders alone, for the tools: qvbuild checks the side
  # picture with the installer's own code.
  target_sources(ox_platform_host PRIVATE Bitmap.cpp Graphics.cpp JpegImage.cpp)
  target_link_libraries(ox_platform_host PUBLIC ox_jpeg)
endif()

# Finding and working our windows from a driver program or a test.
if(WIN32)
  add_library(ox_window_driver STATIC win32/WindowDriver.cpp win32/DesktopDriver.cpp)
  target_link_libraries(ox_window_driver PUBLIC ox_platform_win32)
endif()
