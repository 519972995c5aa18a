# The program: `quorvix` on Debian's hidapi and libusb; `quorvix-demo` is the same program on the
# simulated bus with one simulated token plugged in shortly after start. The demo is built into a
# directory of its own: the files it writes beside itself ("ip_config.info" naming its simulated
# server, the script files) must never be where the shipped program reads them.
set(VOR_QML_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/qml/qml.qrc
  CACHE INTERNAL "The resource file of the user interface")
set(quorvix_sources
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qmlbrandlinks.h
  ${CMAKE_CURRENT_LIST_DIR}/qmlbrandlinks.cpp
  ${VOR_QML_RESOURCES})
set(quorvix_brand_links
  VOR_SUPPORT_EMAIL="${VOR_SUPPORT_EMAIL}"
  VOR_HELP_HOST="${VOR_HELP_HOST}"
  VOR_RELEASE_NOTES_HOST="${VOR_RELEASE_NOTES_HOST}")

add_executable(quorvix ${quorvix_sources})
target_compile_definitions(quorvix PRIVATE ${quorvix_brand_links})
set_target_properties(quorvix PROPERTIES AUTORCC ON)
target_link_libraries(quorvix PRIVATE
  app_model Qt5::Gui Qt5::Qml Qt5::Quick Qt5::QuickControls2 vor_sdk_hidapi PkgConfig::LIBUSB)

if(TARGET app_controller_sim AND TARGET vor_sim_token AND TARGET vor_sim_server)
  add_executable(quorvix-demo ${quorvix_sources} ${CMAKE_CURRENT_LIST_DIR}/demotokenplug.cpp
    ${CMAKE_CURRENT_LIST_DIR}/demodriver.h ${CMAKE_CURRENT_LIST_DIR}/demodriver.cpp)
  target_compile_definitions(quorvix-demo PRIVATE ${quorvix_brand_links})
  set_target_properties(quorvix-demo PROPERTIES AUTORCC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/demo)
  target_link_libraries(quorvix-demo PRIVATE
    app_model Qt5::Gui Qt5::Qml Qt5::Quick Qt5::QuickControls2 vor_sim_token app_controller_sim
    vor_sim_server)
endif()
