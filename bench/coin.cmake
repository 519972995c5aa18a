# bench_coin: address decoding, unsigned transaction serialization and decimal amounts; the
# decimal conversion is timed beside GMP's, which only this benchmark links.
find_library(VOR_GMP_LIBRARY gmp)
find_path(VOR_GMP_INCLUDE_DIR gmp.h)
if(VOR_GMP_LIBRARY AND VOR_GMP_INCLUDE_DIR)
  add_executable(bench_coin
    ${CMAKE_CURRENT_LIST_DIR}/coin_main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/coin_codecs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/coin_serialize.cpp
    ${CMAKE_CURRENT_LIST_DIR}/coin_decimal.cpp)
  target_include_directories(bench_coin PRIVATE ${VOR_GMP_INCLUDE_DIR})
  target_link_libraries(bench_coin PRIVATE vor_sdk benchmark::benchmark ${VOR_GMP_LIBRARY})
else()
  message(WARNING "GMP (libgmp-dev) not found: bench_coin is not built")
endif()
