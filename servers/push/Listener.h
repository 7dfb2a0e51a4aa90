#pragma once
#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace servers {

// Opens `acceptor` on host:port (port 0: any free one) for the loopback
// socket servers. SO_REUSEADDR only, never SO_REUSEPORT, so a second server
// on a taken port fails here instead of sharing it. False with `error` set
// (and the acceptor closed) when it cannot listen.
inline bool OpenListener(boost::asio::ip::tcp::acceptor& acceptor, const std::string& host, int port,
                         std::string* error) {
    namespace net = boost::asio;
    boost::system::error_code ec;
    auto address = net::ip::make_address(host, ec);
    if (ec) {
        if (error) *error = "bad host: " + ec.message();
        return false;
    }
    net::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        if (error) *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message();
        boost::system::error_code ignored;
        acceptor.close(ignored);
        return false;
    }
    return true;
}

}  // namespace servers
