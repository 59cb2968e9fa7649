// Accounts, catalogue, rentals, token balances and hits of every provider, kept in SQLite.
#pragma once

#include "headend/config/HeadendConfig.h"
#include "headend/store/Database.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace headend {

struct Account {
    int64_t id = 0;
    std::string provider;
    std::string user;
    std::string secureToken;  // the provider's
    int tokens = 0;
    bool subscribed = false;
    bool enabled = true;
};

struct StoredItem {
    int64_t id = 0;
    ItemSpec spec;
};

enum class SignInCheck { Accepted, UnknownUserOrProvider, WrongPassword };

// What an account may do with a title; the web service answers it as "isSubscribed".
enum class Entitlement { Included, Rented, NeedsRental, Unavailable };

struct ChargeResult {
    enum class Outcome { Charged, AlreadyEntitled, NotEnoughTokens, NotForRent } outcome;
    int balance = 0;
};

class Store {
public:
    explicit Store(const std::filesystem::path& file);

    // Adds providers and accounts that are missing (existing balances and passwords stay) and
    // brings the catalogue in line with the configuration.
    void seed(const HeadendConfig& config);

    SignInCheck checkSignIn(const std::string& provider, const std::string& user, const std::string& password,
                            Account* account = nullptr);
    std::optional<Account> account(const std::string& provider, const std::string& user);
    // The provider's secure token, or nothing for an unknown provider.
    std::optional<std::string> providerSecureToken(const std::string& provider);

    std::optional<StoredItem> item(const std::string& provider, const std::string& mediaId);
    std::vector<StoredItem> items(const std::string& provider, ItemKind kind);

    Entitlement entitlement(const Account& account, const StoredItem& item);
    // Debits the title's tokens once and records the rental; a second charge within the
    // rental period debits nothing.
    ChargeResult charge(const Account& account, const StoredItem& item);
    // Expiry of the account's rental of the item (seconds since the epoch), if one is active.
    std::optional<int64_t> rentalExpiry(const Account& account, const StoredItem& item);

    void recordHit(const std::string& provider, const std::string& user, const std::string& mediaId);
    int hitCount(const std::string& provider, const std::string& mediaId);

    // Seconds since the epoch; replaceable so that tests can move time.
    void setClock(std::function<int64_t()> now);

private:
    std::optional<Account> accountLocked(const std::string& provider, const std::string& user);
    std::optional<int64_t> rentalExpiryLocked(int64_t accountId, int64_t itemId);
    void loadStreams(StoredItem& item);

    std::mutex mutex_;
    Database db_;
    std::function<int64_t()> now_;
};

}  // namespace headend
