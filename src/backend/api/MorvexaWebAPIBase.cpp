/*
 * Chooses the set of server addresses that the endpoint URLs are built from, and turns a failed
 * lookup into an error line and an empty string.
 */
#include "backend/api/MorvexaWebAPIBase.h"

#include "engine/core/Log.h"

namespace {
// Not owned: whatever SetAddresses is given must outlive its use here. Null selects the process
// default.
backend::ServerAddresses* g_addresses = nullptr;
}

backend::ServerAddresses& MorvexaWebAPIBase::Addresses() {
    return g_addresses ? *g_addresses : backend::ServerAddresses::Default();
}

void MorvexaWebAPIBase::SetAddresses(backend::ServerAddresses* addresses) { g_addresses = addresses; }

std::string MorvexaWebAPIBase::ServeAddress() { return Addresses().ServeAddress(); }

std::string MorvexaWebAPIBase::WebSocketAddress() { return Addresses().WebSocketAddress(); }

std::string MorvexaWebAPIBase::SplicingServeAddressFullApiURL(std::string_view api) {
    auto url = Addresses().SplicingServeAddressFullApiURL(api);
    if (!url) {
        engine::Log::Error("no server address to build the URL of " + std::string(api) + ": " +
                               Addresses().LastError(),
                           "http");
        return {};
    }
    return *url;
}
