// Answers of the three form-encoded services, independent of the HTTP server carrying them.
#pragma once

#include "headend/store/Store.h"
#include "headend/web/Feeds.h"
#include "headend/web/FormFields.h"

#include <string>

namespace headend {

class WebServices {
public:
    WebServices(Store& store, std::string rvsBase, std::string addressPassphrase);

    // "ppvXml20090201.aspx": charge=0 subscription state, 1 charge the rental, 2 stream feed.
    std::string payPerView(const FormFields& form);
    // "pcPlayerChannels.aspx": the channel's stream feed.
    std::string channelFeed(const FormFields& form);
    // "iptvhits.aspx": records one tuning of a channel.
    std::string hit(const FormFields& form);

    FeedContext feedContext(const Account& account) const;

private:
    Store& store_;
    std::string rvsBase_;
    std::string passphrase_;
};

}  // namespace headend
