# bench_model: the applet page reading the list model's rows, against a simulated token and
# update server offering 10, 100 and 1,000 applets.
if(TARGET app_model AND TARGET app_controller_sim AND TARGET vor_sim_token AND TARGET vor_sim_server)
  add_executable(bench_model ${CMAKE_CURRENT_LIST_DIR}/model_rows.cpp)
  target_link_libraries(bench_model PRIVATE
    app_model app_controller_sim vor_sim_token vor_sim_server benchmark::benchmark Qt5::Core)
endif()
