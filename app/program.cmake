# The program: `quorvix` on Debian's hidapi and libusb. The demo, the same program on the
# simulated bus, is built from demo/.
set(VOR_QML_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/qml/qml.qrc
  CACHE INTERNAL "The resource file of the user interface")

# The user interface's resources with its QML compiled ahead of time, so that no start pays for
# parsing and compiling it, and the items the QML imports from C++ (the key repeats, the drag
# area, the user log); linked whole into each program and test that shows it, so the items
# register themselves wherever the QML goes.
find_package(Qt5QuickCompiler REQUIRED)
include(${PROJECT_SOURCE_DIR}/cmake/VorQmlResources.cmake)
vor_add_qml_resources(app_qml_sources ${VOR_QML_RESOURCES})
add_library(app_qml OBJECT ${app_qml_sources}
  ${CMAKE_CURRENT_LIST_DIR}/screenitems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyrepeats.h
  ${CMAKE_CURRENT_LIST_DIR}/keyrepeats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windowdragarea.h
  ${CMAKE_CURRENT_LIST_DIR}/windowdragarea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userlog.h
  ${CMAKE_CURRENT_LIST_DIR}/userlog.cpp)
set_target_properties(app_qml PROPERTIES AUTOMOC ON)
target_link_libraries(app_qml PUBLIC Qt5::Core Qt5::Gui Qt5::Qml Qt5::Quick)

# Start-up and the window set-up, shared by the program, the demo and the start-up benchmark.
add_library(app_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/programstart.h
  ${CMAKE_CURRENT_LIST_DIR}/programstart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/mainwindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qmlbrandlinks.h
  ${CMAKE_CURRENT_LIST_DIR}/qmlbrandlinks.cpp)
target_compile_definitions(app_window PRIVATE
  VOR_SUPPORT_EMAIL="${VOR_SUPPORT_EMAIL}"
  VOR_HELP_HOST="${VOR_HELP_HOST}"
  VOR_RELEASE_NOTES_HOST="${VOR_RELEASE_NOTES_HOST}")
target_link_libraries(app_window PUBLIC app_model Qt5::Qml Qt5::Quick Qt5::QuickControls2)

add_executable(quorvix ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(quorvix PRIVATE
  app_window app_qml app_model Qt5::Gui vor_sdk_hidapi PkgConfig::LIBUSB)

