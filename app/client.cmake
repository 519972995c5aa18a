# The update-server client: plain records, blocking calls, script files in the working directory.
# Its developer lines go through Qt's debug stream, hence QtCore.
add_library(app_client STATIC
  ${CMAKE_CURRENT_LIST_DIR}/grpclient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wholefile.h
  ${CMAKE_CURRENT_LIST_DIR}/wholefile.cpp)
target_include_directories(app_client PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(app_client PUBLIC vorlanewallet_proto gRPC::grpc++_unsecure PRIVATE Qt5::Core)
