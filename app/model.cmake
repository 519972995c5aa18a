# The list model with its workflows, texts and start-up helpers.
set(VOR_DEFAULT_SERVER_HOST "update.example.com" CACHE STRING
  "Host of the update server used when ip_config.info names none (the port is always 4197)")
set(VOR_SUPPORT_EMAIL "support@example.com" CACHE STRING
  "The maker's support e-mail address named in user texts")
set(VOR_WEB_PAGE "https://www.example.com" CACHE STRING "The maker's web page")
set(VOR_WEB_PAGE_ZH "https://www.example.com/zh" CACHE STRING
  "The maker's Chinese-language web page")
set(VOR_HELP_HOST "https://help.example.com" CACHE STRING
  "Host of the maker's hardware help pages, opened by the main screen's Help button")
set(VOR_RELEASE_NOTES_HOST "https://www.example.com" CACHE STRING
  "Host of the maker's release-notes pages of applets, firmware and Bluetooth firmware")

add_library(app_model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/appletlistitem.h
  ${CMAKE_CURRENT_LIST_DIR}/appletlistmodel.h
  ${CMAKE_CURRENT_LIST_DIR}/appletlistmodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appletrowbuilding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appletstorestore.h
  ${CMAKE_CURRENT_LIST_DIR}/appletstorestore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appletsrecord.h
  ${CMAKE_CURRENT_LIST_DIR}/appletsrecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appletrecovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/appletworkflows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceverification.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceunusable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/firmwareworkflows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imagesets.h
  ${CMAKE_CURRENT_LIST_DIR}/imageworkflows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lazyserverclient.h
  ${CMAKE_CURRENT_LIST_DIR}/lazyserverclient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/operationlaunch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/brandsettings.h
  ${CMAKE_CURRENT_LIST_DIR}/config.h
  ${CMAKE_CURRENT_LIST_DIR}/config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flowlock.h
  ${CMAKE_CURRENT_LIST_DIR}/messagehandler.h
  ${CMAKE_CURRENT_LIST_DIR}/messagehandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serveraddress.h
  ${CMAKE_CURRENT_LIST_DIR}/serveraddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textcatalogue.h
  ${CMAKE_CURRENT_LIST_DIR}/textcatalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/versiontext.h
  ${CMAKE_CURRENT_LIST_DIR}/versiontext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workerthreads.h
  ${CMAKE_CURRENT_LIST_DIR}/workerthreads.cpp)
set_target_properties(app_model PROPERTIES AUTOMOC ON)
target_include_directories(app_model PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(app_model PRIVATE
  VOR_DEFAULT_SERVER_HOST="${VOR_DEFAULT_SERVER_HOST}"
  VOR_SUPPORT_EMAIL="${VOR_SUPPORT_EMAIL}"
  VOR_WEB_PAGE="${VOR_WEB_PAGE}"
  VOR_WEB_PAGE_ZH="${VOR_WEB_PAGE_ZH}")
target_link_libraries(app_model PUBLIC app_controller app_client Qt5::Core)
