# bench_log: one user line through the program's window, with the log view shut and open, at 100
# and 10,000 lines (needs a display; scripts/run-bench.sh gives it a virtual one).
if(TARGET app_window AND TARGET app_qml AND TARGET app_controller_sim AND TARGET vor_sim_token
   AND TARGET vor_sim_server)
  add_executable(bench_log ${CMAKE_CURRENT_LIST_DIR}/log_lines.cpp)
  target_link_libraries(bench_log PRIVATE
    app_window app_qml app_model app_controller_sim vor_sim_token vor_sim_server
    benchmark::benchmark Qt5::Gui Qt5::Qml Qt5::Quick)
endif()
