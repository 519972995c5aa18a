# bench_runner: what one line of an install script costs the host, over the simulated bus.
if(TARGET app_controller_sim)
  add_executable(bench_runner ${CMAKE_CURRENT_LIST_DIR}/applet_runner.cpp)
  target_link_libraries(bench_runner PRIVATE app_controller_sim benchmark::benchmark Qt5::Core)
endif()
