# Unpacks the Calgary and Canterbury archives from ARCHIVES into TO, once.
# When they are missing, TO stays empty and the identity test says so.
if(EXISTS "${TO}/book1" AND EXISTS "${TO}/alice29.txt")
  return()
endif()
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
foreach(archive calgary.tar.gz cantrbry.tar.gz)
  if(EXISTS "${ARCHIVES}/${archive}")
    file(ARCHIVE_EXTRACT INPUT "${ARCHIVES}/${archive}" DESTINATION "${TO}")
  endif()
endforeach()
