#pragma once
// The one update-server client, made on its first call. Creating its channel starts the gRPC
// library and its threads, which the window's first frame does not need.

#include <memory>
#include <mutex>
#include <string>

class gRPClient;

class LazyServerClient {
public:
    LazyServerClient();
    ~LazyServerClient();

    // The host:port the client will talk to; set once, before the first call.
    void setAddress(const std::string& address);
    // Workflows call it from their worker threads; the first call makes the client.
    gRPClient* operator->();

private:
    std::string m_address;
    std::once_flag m_made;
    std::unique_ptr<gRPClient> m_client;
};
