# bench_startup: the program's first frame and resident memory against an empty window with the
# same imports, each a probe process of its own (needs a display; scripts/run-bench.sh gives it
# a virtual one).
if(TARGET app_window AND TARGET app_qml AND TARGET app_controller_sim)
  add_executable(startup_probe_program
    ${CMAKE_CURRENT_LIST_DIR}/startup_program.cpp ${CMAKE_CURRENT_LIST_DIR}/firstframe.cpp)
  target_link_libraries(startup_probe_program PRIVATE
    app_window app_qml app_model app_controller_sim Qt5::Gui Qt5::Qml Qt5::Quick)
  add_executable(startup_probe_empty
    ${CMAKE_CURRENT_LIST_DIR}/startup_empty.cpp ${CMAKE_CURRENT_LIST_DIR}/firstframe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/emptywindow.qrc)
  set_target_properties(startup_probe_empty PROPERTIES AUTORCC ON)
  target_link_libraries(startup_probe_empty PRIVATE
    Qt5::Gui Qt5::Qml Qt5::Quick Qt5::QuickControls2)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup_frames.cpp)
  target_compile_definitions(bench_startup PRIVATE
    VOR_PROBE_PROGRAM="$<TARGET_FILE:startup_probe_program>"
    VOR_PROBE_EMPTY="$<TARGET_FILE:startup_probe_empty>")
  target_link_libraries(bench_startup PRIVATE benchmark::benchmark)
  add_dependencies(bench_startup startup_probe_program startup_probe_empty)
endif()
