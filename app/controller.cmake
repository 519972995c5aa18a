# The device controller. It calls libusb and hidapi (through vor_sdk) but links neither, so that
# the final binary picks the platform:
#   app_controller_real: Debian's libusb and hidapi (the shipped program);
#   app_controller_sim:  the simulated bus, vor_sim_usb and vor_sim_hid (tests, demo).
add_library(app_controller STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cvorkey.h
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeytypes.h
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyhelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/devicelock.h
  ${CMAKE_CURRENT_LIST_DIR}/scriptline.h
  ${CMAKE_CURRENT_LIST_DIR}/scriptline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threadstart.h
  ${CMAKE_CURRENT_LIST_DIR}/threadstart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/busyreturns.h
  ${CMAKE_CURRENT_LIST_DIR}/busystate.h
  ${CMAKE_CURRENT_LIST_DIR}/busystate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkey.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyhelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeywatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyquery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyreceipt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyscriptfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyappletrunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyupdaterunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyconvert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cvorkeyimage.cpp)
set_target_properties(app_controller PROPERTIES AUTOMOC ON)
target_include_directories(app_controller PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${LIBUSB_INCLUDE_DIRS})
target_link_libraries(app_controller PUBLIC Qt5::Core vor_sdk vorlanewallet_proto)

add_library(app_controller_real INTERFACE)
target_link_libraries(app_controller_real INTERFACE app_controller PkgConfig::LIBUSB PkgConfig::HIDAPI)

if(TARGET vor_sim_usb AND TARGET vor_sim_hid)
  add_library(app_controller_sim INTERFACE)
  target_link_libraries(app_controller_sim INTERFACE app_controller vor_sim_usb vor_sim_hid)
endif()
