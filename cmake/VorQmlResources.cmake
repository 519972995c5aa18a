# vor_add_qml_resources(OUT QRC): qtquick_compiler_add_resources, but a configure that changes
# nothing in the resources rebuilds nothing. The Qt function rewrites the filtered resource file
# at every configure, which would rerun rcc and AUTOMOC and relink every program showing the QML;
# when its text is unchanged, the previous file is put back with its old time.
function(vor_add_qml_resources out qrc)
  get_filename_component(base ${qrc} NAME_WE)
  set(filtered ${base}_qmlcache.qrc)
  set(kept ${CMAKE_CURRENT_BINARY_DIR}/kept-qmlcache)
  if(EXISTS ${CMAKE_CURRENT_BINARY_DIR}/${filtered})
    file(COPY ${CMAKE_CURRENT_BINARY_DIR}/${filtered} DESTINATION ${kept})
  endif()
  qtquick_compiler_add_resources(sources ${qrc})
  if(EXISTS ${kept}/${filtered})
    file(READ ${kept}/${filtered} before)
    file(READ ${CMAKE_CURRENT_BINARY_DIR}/${filtered} now)
    if(before STREQUAL now)
      file(COPY ${kept}/${filtered} DESTINATION ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    file(REMOVE_RECURSE ${kept})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
