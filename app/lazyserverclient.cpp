/*
 * Builds the gRPC client on the first arrow call, under std::call_once, so concurrent first
 * callers wait and all share one client; the address is read only then.
 */
#include "lazyserverclient.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "grpclient.h"

LazyServerClient::LazyServerClient() = default;

LazyServerClient::~LazyServerClient() = default;

void LazyServerClient::setAddress(const std::string& address) { m_address = address; }

gRPClient* LazyServerClient::operator->() {
    std::call_once(m_made, [this] {
        m_client = std::make_unique<gRPClient>(
            grpc::CreateChannel(m_address, grpc::InsecureChannelCredentials()));
    });
    return m_client.get();
}
