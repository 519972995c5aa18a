# The QML test framework: fakes of the two context objects, the brand links, and
#   vor_add_qml_test(NAME)
# which runs the tst_*.qml files of the calling folder against the program's resources
# ("qrc:/"), offscreen in software: once with the machine's fonts, and once more as NAME_other_font
# with "Arial" drawn in another family, so that a test that holds for one font only fails.
include_guard(GLOBAL)

# Cached: the guard skips this file for every folder but the first that includes it.
set(qml_framework ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "The QML test framework folder")
add_library(qml_fakes STATIC
  ${qml_framework}/clipboardtext.h ${qml_framework}/clipboardtext.cpp
  ${qml_framework}/fakecalls.h ${qml_framework}/fakecalls.cpp
  ${qml_framework}/fakecvorkey.h ${qml_framework}/fakecvorkey.cpp
  ${qml_framework}/fakemodel.h ${qml_framework}/fakemodel.cpp
  ${qml_framework}/heldkey.h ${qml_framework}/heldkey.cpp
  ${qml_framework}/imagedigest.h ${qml_framework}/imagedigest.cpp
  ${qml_framework}/qmltestsetup.h ${qml_framework}/qmltestsetup.cpp
  ${qml_framework}/warninglog.h ${qml_framework}/warninglog.cpp
  ${qml_framework}/windowpointer.h ${qml_framework}/windowpointer.cpp
  ${PROJECT_SOURCE_DIR}/app/textcatalogue.cpp
  ${PROJECT_SOURCE_DIR}/app/qmlbrandlinks.cpp)
set_target_properties(qml_fakes PROPERTIES AUTOMOC ON)
target_include_directories(qml_fakes PUBLIC ${qml_framework} ${PROJECT_SOURCE_DIR}/app)
target_compile_definitions(qml_fakes PRIVATE
  VOR_DEFAULT_SERVER_HOST="${VOR_DEFAULT_SERVER_HOST}"
  VOR_SUPPORT_EMAIL="${VOR_SUPPORT_EMAIL}"
  VOR_WEB_PAGE="${VOR_WEB_PAGE}"
  VOR_WEB_PAGE_ZH="${VOR_WEB_PAGE_ZH}"
  VOR_HELP_HOST="${VOR_HELP_HOST}"
  VOR_RELEASE_NOTES_HOST="${VOR_RELEASE_NOTES_HOST}")
target_link_libraries(qml_fakes PUBLIC Qt5::Core Qt5::Gui Qt5::Qml)

function(vor_add_qml_test name)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/qmltestmain.cpp)
  target_compile_definitions(${name} PRIVATE QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE qml_fakes app_qml Qt5::QuickTest Qt5::Quick Qt5::QuickControls2)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
  add_test(NAME ${name}_other_font COMMAND ${name})
  set_tests_properties(${name}_other_font PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;FONTCONFIG_FILE=${qml_framework}/arial-as-dejavu-sans.conf")
endfunction()
