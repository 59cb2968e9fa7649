// The session document sent after "MOVIELIST": every address and token the client needs.
#pragma once

#include "headend/store/Store.h"

#include <string>

namespace headend {

// Addresses of this headend as clients reach them.
struct ServiceAddresses {
    std::string httpBase;   // "http://host:port/": the web-service prefix ("secureComm")
    std::string rvsServer;  // "rvs://host:port/"
};

// Ends exactly with "</movieList>": the client stops reading there. `guideSession` goes into
// the guide address and lets the guide show this account's balance.
std::string buildMovieList(const Account& account, const ServiceAddresses& addresses,
                           const std::string& guideSession = "");

// Percent-encodes everything but unreserved characters, for values put into an address.
std::string urlEncode(const std::string& text);

}  // namespace headend
