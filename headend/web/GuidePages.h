// The provider's guide: channel grid, film catalogue and downloads, each item a "clip_control"
// whose values reach the page's hidden fields before a click does.
#pragma once

#include "headend/auth/SessionSigner.h"
#include "headend/store/Store.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace headend {

enum class GuidePage { Channels, Catalogue, Downloads };

// The hidden fields of a guide page, in the order the client copies them.
inline constexpr const char* kGuideFields[] = {
    "c_uid",         "c_filename",       "c_fileExtension", "c_mediaTitle", "c_actors",   "c_year",
    "c_description", "c_total_ads",      "c_ad_interval",   "c_ad_name",    "c_ad_number", "c_tokens",
    "c_userTokenValue", "c_numHours",    "c_streamtype",    "c_mediaID",    "c_iptvID",   "c_playlist",
    "c_adbeginning", "c_cid",            "c_priceFormatted"};

class GuidePages {
public:
    GuidePages(Store& store, std::filesystem::path templates, std::string rvsBase, std::string addressPassphrase,
               std::shared_ptr<const SessionSigner> signer);

    // The page for the provider; `user` (the client's "sid") with a valid `session` token shows
    // its name and balance. Nothing for an unknown provider.
    std::optional<std::string> render(GuidePage page, const std::string& provider, const std::string& user,
                                      const std::string& session, const std::string& query, long long nowEpoch);
    // "guide.css" or "guide.js" from the template folder; nothing for any other name.
    std::optional<std::string> asset(const std::string& name) const;

private:
    std::string readTemplate(const std::string& name) const;
    std::string item(const StoredItem& item, const Account* account, const std::string& secureToken,
                     const std::string& inner, const std::string& extraClass) const;

    Store& store_;
    std::filesystem::path templates_;
    std::string rvsBase_;
    std::string passphrase_;
    std::shared_ptr<const SessionSigner> signer_;
};

}  // namespace headend
