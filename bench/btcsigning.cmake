# bench_btc_signing: a 10-input signing over the simulated bus, host time apart from the
# simulated token's own signing.
add_executable(bench_btc_signing ${CMAKE_CURRENT_LIST_DIR}/btc_signing.cpp)
target_link_libraries(bench_btc_signing PRIVATE vor_sdk vor_sim_token vor_sim_hid
  benchmark::benchmark)
