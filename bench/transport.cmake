# One full HID exchange over the simulated bus: the floor every script run stands on.
add_executable(bench_transport ${CMAKE_CURRENT_LIST_DIR}/transport_exchange.cpp)
target_link_libraries(bench_transport PRIVATE vor_sdk vor_sim_hid benchmark::benchmark)
