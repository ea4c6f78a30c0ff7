# The wizard form: its pages, its checks and (Installrun.cpp) the run, with
# the built-in side picture embedded from the committed JPEG.

set(OX_PICTURE_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/DefaultPicture.cpp)
add_custom_command(
  OUTPUT ${OX_PICTURE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/picture/DefaultPicture.jpg
          -DOUTPUT=${OX_PICTURE_SOURCE} -P ${CMAKE_CURRENT_SOURCE_DIR}/picture/Embed.cmake
  DEPENDS picture/DefaultPicture.jpg picture/Embed.cmake
  COMMENT "Embedding the default side picture")

add_library(ox_installer_form STATIC
  Installf.cpp
  Installchk.cpp
  ${OX_PICTURE_SOURCE}
)
target_link_libraries(ox_installer_form PUBLIC ox_installer_core)

# Draws picture/DefaultPicture.jpg again after a change to the drawing:
#   make_default_picture installer/picture/DefaultPicture.jpg
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(make_default_picture picture/MakePicture.cpp)
  target_link_libraries(make_default_picture PRIVATE ox_jpeg)
endif()
