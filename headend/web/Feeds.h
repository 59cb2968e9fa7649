// The web-service answers: subscription state, stream feeds with servers and advertising, errors.
#pragma once

#include "headend/store/Store.h"

#include <string>

namespace headend {

// What a feed needs beyond the item: where the streams are and how addresses are keyed.
struct FeedContext {
    std::string rvsBase;  // "rvs://host:port/"
    std::string keyText;  // address key text (pass phrase and secure token)
    bool encryptServers = false;  // the provider has a secure token: the client decrypts every server
};

// "1": included in the account, "2": rented, "0": must be rented first, "-1": not available.
std::string isSubscribedValue(Entitlement e);

// An RVS address of a path on the streaming server, each path segment percent-encoded.
std::string rvsAddress(const std::string& rvsBase, const std::string& path);

std::string subscriptionAnswer(const std::string& isSubscribed, const std::string& message, int tokensLeft);
// Servers in falling bitrate order: "adaptiveServers" when there is more than one to switch
// between, else "rvsServers"; then the advertising settings.
std::string streamFeed(const StoredItem& item, const FeedContext& context, const std::string& isSubscribed);
// No server list in it, so the client stops and shows the text.
std::string errorAnswer(const std::string& message);
std::string hitAnswer(const std::string& mediaId);

std::string xmlEscape(const std::string& text);

}  // namespace headend
