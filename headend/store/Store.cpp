// SQLite schema and the queries behind sign-in, the catalogue, charging and hit reports.
#include "headend/store/Store.h"

#include "headend/store/PasswordHash.h"

#include <chrono>
#include <sstream>

namespace headend {
namespace {

// Every table is created with IF NOT EXISTS, so the schema runs on each open without touching
// stored data; the CHECK on accounts.tokens makes SQLite refuse a balance below zero. Hits keep
// provider and user as plain text, so they need no matching account.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS providers (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  secure_token TEXT NOT NULL DEFAULT '0');
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  provider_id INTEGER NOT NULL REFERENCES providers(id),
  user_id TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  tokens INTEGER NOT NULL DEFAULT 0 CHECK (tokens >= 0),
  subscribed INTEGER NOT NULL DEFAULT 0,
  enabled INTEGER NOT NULL DEFAULT 1,
  UNIQUE (provider_id, user_id));
CREATE TABLE IF NOT EXISTS items (
  id INTEGER PRIMARY KEY,
  provider_id INTEGER NOT NULL REFERENCES providers(id),
  media_id TEXT NOT NULL,
  kind INTEGER NOT NULL,
  position INTEGER NOT NULL,
  name TEXT NOT NULL, description TEXT NOT NULL, actors TEXT NOT NULL, year TEXT NOT NULL,
  genre TEXT NOT NULL, number INTEGER NOT NULL, schedule TEXT NOT NULL,
  access INTEGER NOT NULL, tokens INTEGER NOT NULL, hours INTEGER NOT NULL, price TEXT NOT NULL,
  encrypted INTEGER NOT NULL, preroll INTEGER NOT NULL, ads INTEGER NOT NULL,
  ad_interval TEXT NOT NULL, commercial TEXT NOT NULL, file TEXT NOT NULL, extension TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  UNIQUE (provider_id, media_id));
CREATE TABLE IF NOT EXISTS item_streams (
  item_id INTEGER NOT NULL REFERENCES items(id),
  bitrate INTEGER NOT NULL,
  path TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS rentals (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  item_id INTEGER NOT NULL REFERENCES items(id),
  tokens INTEGER NOT NULL,
  started INTEGER NOT NULL,
  expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS hits (
  id INTEGER PRIMARY KEY,
  provider TEXT NOT NULL,
  user_id TEXT NOT NULL,
  media_id TEXT NOT NULL,
  at INTEGER NOT NULL);
)sql";

// readItem reads these columns by position: index 0 is i.id, 10 is i.schedule, 21 is i.extension,
// so any change here must change readItem too.
constexpr const char* kItemColumns =
    "i.id, i.kind, p.name, i.media_id, i.name, i.description, i.actors, i.year, i.genre, i.number, "
    "i.schedule, i.access, i.tokens, i.hours, i.price, i.encrypted, i.preroll, i.ads, i.ad_interval, "
    "i.commercial, i.file, i.extension";

// The schedule column holds lines each ending in a newline; getline splits them again, and the
// final newline adds no empty entry, so "a", newline, "b", newline gives two lines.
StoredItem readItem(const Statement& s) {
    StoredItem out;
    out.id = s.integer(0);
    auto& i = out.spec;
    i.kind = static_cast<ItemKind>(s.integer(1));
    i.provider = s.text(2);
    i.id = s.text(3);
    i.name = s.text(4);
    i.description = s.text(5);
    i.actors = s.text(6);
    i.year = s.text(7);
    i.genre = s.text(8);
    i.number = static_cast<int>(s.integer(9));
    std::istringstream schedule(s.text(10));
    for (std::string line; std::getline(schedule, line);) i.schedule.push_back(line);
    i.access = static_cast<Access>(s.integer(11));
    i.tokens = static_cast<int>(s.integer(12));
    i.hours = static_cast<int>(s.integer(13));
    i.price = s.text(14);
    i.encrypted = s.integer(15) != 0;
    i.preroll = s.integer(16) != 0;
    i.ads = static_cast<int>(s.integer(17));
    i.adIntervalMinutes = s.text(18);
    i.commercial = s.text(19);
    i.file = s.text(20);
    i.extension = s.text(21);
    return out;
}

}  // namespace

// The default clock is whole seconds of system time since the Unix epoch, the unit of rental and
// hit times.
Store::Store(const std::filesystem::path& file)
    : db_(file), now_([] {
          return static_cast<int64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count());
      }) {
    db_.exec(kSchema);
}

// Replaced under the mutex that every reader of now_ also holds, so a query never sees the clock
// change halfway.
void Store::setClock(std::function<int64_t()> now) {
    std::lock_guard lock(mutex_);
    now_ = std::move(now);
}

// Makes the database match the configuration in one transaction: providers and items are inserted
// or updated, accounts only added, and an exception anywhere rolls everything back through the
// Transaction destructor.
void Store::seed(const HeadendConfig& config) {
    // Hash outside the lock and the transaction: it is the slow part.
    std::vector<std::string> hashes;
    // A user given a ready hash keeps it; a plain password is hashed here with a fresh salt on
    // each run.
    for (const auto& u : config.users)
        hashes.push_back(u.passwordHash.empty() ? hashPassword(u.password) : u.passwordHash);

    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    for (const auto& p : config.providers) {
        db_.prepare("INSERT INTO providers (name, secure_token) VALUES (?1, ?2) "
                    "ON CONFLICT (name) DO UPDATE SET secure_token = excluded.secure_token")
            .bind(1, p.name)
            .bind(2, p.secureToken)
            .run();
    }
    for (size_t n = 0; n < config.users.size(); ++n) {
        const auto& u = config.users[n];
        // The SELECT from providers yields no row for an unknown provider, so that user is
        // skipped; DO NOTHING keeps an existing account's password, balance and flags unchanged.
        db_.prepare("INSERT INTO accounts (provider_id, user_id, password_hash, tokens, subscribed, enabled) "
                    "SELECT id, ?2, ?3, ?4, ?5, ?6 FROM providers WHERE name = ?1 "
                    "ON CONFLICT (provider_id, user_id) DO NOTHING")
            .bind(1, u.provider)
            .bind(2, u.id)
            .bind(3, hashes[n])
            .bind(4, u.tokens)
            .bind(5, u.subscribed ? 1 : 0)
            .bind(6, u.enabled ? 1 : 0)
            .run();
    }
    // Every item is hidden first and each configured one switched back on below, so items dropped
    // from the configuration stay stored but item() and items() stop returning them.
    db_.exec("UPDATE items SET active = 0");
    // Position follows the order of config.items and sets the order items() returns; it advances
    // for every configured item, even one that is skipped.
    int position = 0;
    for (const auto& i : config.items) {
        std::string schedule;
        for (const auto& line : i.schedule) schedule += line + "\n";
        auto upsert = db_.prepare(
            "INSERT INTO items (provider_id, media_id, kind, position, name, description, actors, year, genre, "
            "number, schedule, access, tokens, hours, price, encrypted, preroll, ads, ad_interval, commercial, "
            "file, extension, active) "
            "SELECT id, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
            "?21, ?22, 1 FROM providers WHERE name = ?1 "
            "ON CONFLICT (provider_id, media_id) DO UPDATE SET kind = excluded.kind, position = excluded.position, "
            "name = excluded.name, description = excluded.description, actors = excluded.actors, "
            "year = excluded.year, genre = excluded.genre, number = excluded.number, "
            "schedule = excluded.schedule, access = excluded.access, tokens = excluded.tokens, "
            "hours = excluded.hours, price = excluded.price, encrypted = excluded.encrypted, "
            "preroll = excluded.preroll, ads = excluded.ads, ad_interval = excluded.ad_interval, "
            "commercial = excluded.commercial, file = excluded.file, extension = excluded.extension, active = 1 "
            "RETURNING id");
        upsert.bind(1, i.provider).bind(2, i.id).bind(3, static_cast<int>(i.kind)).bind(4, position++);
        upsert.bind(5, i.name).bind(6, i.description).bind(7, i.actors).bind(8, i.year).bind(9, i.genre);
        upsert.bind(10, i.number).bind(11, schedule).bind(12, static_cast<int>(i.access)).bind(13, i.tokens);
        upsert.bind(14, i.hours).bind(15, i.price).bind(16, i.encrypted ? 1 : 0).bind(17, i.preroll ? 1 : 0);
        upsert.bind(18, i.ads).bind(19, i.adIntervalMinutes).bind(20, i.commercial).bind(21, i.file);
        upsert.bind(22, i.extension);
        // No returned row means the provider name matched nothing, so the item and its streams are
        // skipped.
        if (!upsert.step()) continue;
        const int64_t id = upsert.integer(0);
        // Finishes the statement after reading the returned id, before the stream statements run.
        upsert.run();
        // Streams are replaced wholesale; the configured list goes in its own order, which
        // loadStreams uses to break bitrate ties.
        db_.prepare("DELETE FROM item_streams WHERE item_id = ?1").bind(1, id).run();
        for (const auto& s : i.streams)
            db_.prepare("INSERT INTO item_streams (item_id, bitrate, path) VALUES (?1, ?2, ?3)")
                .bind(1, id)
                .bind(2, s.bitrateKbps)
                .bind(3, s.path)
                .run();
    }
    tx.commit();
}

// Needs mutex_ already held. Finds the pair by provider name and user id; the secure token comes
// from the provider row.
std::optional<Account> Store::accountLocked(const std::string& provider, const std::string& user) {
    auto s = db_.prepare(
        "SELECT a.id, p.name, a.user_id, p.secure_token, a.tokens, a.subscribed, a.enabled FROM accounts a "
        "JOIN providers p ON p.id = a.provider_id WHERE p.name = ?1 AND a.user_id = ?2");
    s.bind(1, provider).bind(2, user);
    if (!s.step()) return std::nullopt;
    Account a;
    a.id = s.integer(0);
    a.provider = s.text(1);
    a.user = s.text(2);
    a.secureToken = s.text(3);
    a.tokens = static_cast<int>(s.integer(4));
    a.subscribed = s.integer(5) != 0;
    a.enabled = s.integer(6) != 0;
    return a;
}

std::optional<Account> Store::account(const std::string& provider, const std::string& user) {
    std::lock_guard lock(mutex_);
    return accountLocked(provider, user);
}

std::optional<std::string> Store::providerSecureToken(const std::string& provider) {
    std::lock_guard lock(mutex_);
    auto s = db_.prepare("SELECT secure_token FROM providers WHERE name = ?1");
    s.bind(1, provider);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

// The hash is read under the lock, but the slow PBKDF2 check runs after the lock is released so
// other queries are not held up. A missing hash row leaves the hash empty, which verifyPassword
// rejects as WrongPassword.
SignInCheck Store::checkSignIn(const std::string& provider, const std::string& user, const std::string& password,
                               Account* account) {
    std::string hash;
    std::optional<Account> found;
    {
        std::lock_guard lock(mutex_);
        found = accountLocked(provider, user);
        if (!found) return SignInCheck::UnknownUserOrProvider;
        auto s = db_.prepare("SELECT password_hash FROM accounts WHERE id = ?1");
        s.bind(1, found->id);
        if (s.step()) hash = s.text(0);
    }
    if (!verifyPassword(password, hash)) return SignInCheck::WrongPassword;
    // The account is copied out only on acceptance, and only when the caller gave somewhere to put
    // it.
    if (account) *account = *found;
    return SignInCheck::Accepted;
}

void Store::loadStreams(StoredItem& item) {
    // Caller holds mutex_. Highest bitrate first; equal bitrates keep insertion order by rowid.
    auto s = db_.prepare("SELECT bitrate, path FROM item_streams WHERE item_id = ?1 ORDER BY bitrate DESC, rowid");
    s.bind(1, item.id);
    while (s.step()) item.spec.streams.push_back({static_cast<int>(s.integer(0)), s.text(1)});
}

// Only active items match, so one left out of the last seed reads as unknown.
std::optional<StoredItem> Store::item(const std::string& provider, const std::string& mediaId) {
    std::lock_guard lock(mutex_);
    const std::string sql = std::string("SELECT ") + kItemColumns +
                            " FROM items i JOIN providers p ON p.id = i.provider_id "
                            "WHERE p.name = ?1 AND i.media_id = ?2 AND i.active = 1";
    auto s = db_.prepare(sql.c_str());
    s.bind(1, provider).bind(2, mediaId);
    if (!s.step()) return std::nullopt;
    auto out = readItem(s);
    loadStreams(out);
    return out;
}

std::vector<StoredItem> Store::items(const std::string& provider, ItemKind kind) {
    std::lock_guard lock(mutex_);
    const std::string sql = std::string("SELECT ") + kItemColumns +
                            " FROM items i JOIN providers p ON p.id = i.provider_id "
                            "WHERE p.name = ?1 AND i.kind = ?2 AND i.active = 1 ORDER BY i.position";
    auto s = db_.prepare(sql.c_str());
    s.bind(1, provider).bind(2, static_cast<int>(kind));
    std::vector<StoredItem> out;
    while (s.step()) out.push_back(readItem(s));
    // Streams are loaded in a second pass, one query per item, after every item row has been read.
    for (auto& i : out) loadStreams(i);
    return out;
}

std::optional<int64_t> Store::rentalExpiryLocked(int64_t accountId, int64_t itemId) {
    // Only unexpired rentals count, and the latest expiry wins when several overlap. With none,
    // MAX still returns one row holding NULL, which text() turns into an empty string, giving
    // nullopt.
    auto s = db_.prepare("SELECT MAX(expires) FROM rentals WHERE account_id = ?1 AND item_id = ?2 AND expires > ?3");
    s.bind(1, accountId).bind(2, itemId).bind(3, now_());
    if (!s.step() || s.text(0).empty()) return std::nullopt;
    return s.integer(0);
}

std::optional<int64_t> Store::rentalExpiry(const Account& account, const StoredItem& item) {
    std::lock_guard lock(mutex_);
    return rentalExpiryLocked(account.id, item.id);
}

// Checks in a fixed order: free, subscribed, a running rental, then a subscription title priced at
// zero tokens, which nobody can rent. Example: such a title for an unsubscribed account with no
// rental is Unavailable; at 5 tokens it would be NeedsRental.
Entitlement Store::entitlement(const Account& account, const StoredItem& item) {
    const auto& spec = item.spec;
    if (spec.access == Access::Free) return Entitlement::Included;
    if (spec.access == Access::Subscription && account.subscribed) return Entitlement::Included;
    if (rentalExpiry(account, item)) return Entitlement::Rented;
    // A subscription title without a price can only be watched with the subscription.
    if (spec.access == Access::Subscription && spec.tokens == 0) return Entitlement::Unavailable;
    return Entitlement::NeedsRental;
}

ChargeResult Store::charge(const Account& account, const StoredItem& item) {
    // Evaluated before taking the lock, since entitlement reaches rentalExpiry, which locks mutex_
    // itself.
    const auto before = entitlement(account, item);
    // The balance returned here is the one in the given Account, not read again.
    if (before == Entitlement::Unavailable) return {ChargeResult::Outcome::NotForRent, account.tokens};
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // Reads the current balance inside the transaction; a missing account reads as 0.
    auto balance = [&] {
        auto s = db_.prepare("SELECT tokens FROM accounts WHERE id = ?1");
        s.bind(1, account.id);
        return s.step() ? static_cast<int>(s.integer(0)) : 0;
    };
    // Checked again inside the transaction: two charges at once must not both debit.
    if (before == Entitlement::Included || rentalExpiryLocked(account.id, item.id))
        return {ChargeResult::Outcome::AlreadyEntitled, balance()};
    // The WHERE clause makes check and debit one step: with 10 tokens and a price of 3 one row
    // changes and 7 remain; with 2 tokens no row changes.
    db_.prepare("UPDATE accounts SET tokens = tokens - ?2 WHERE id = ?1 AND tokens >= ?2")
        .bind(1, account.id)
        .bind(2, item.spec.tokens)
        .run();
    // Returning here leaves the transaction uncommitted, so its destructor rolls it back.
    if (db_.changes() != 1) return {ChargeResult::Outcome::NotEnoughTokens, balance()};
    // The rental runs for the item's hours from now, widened to 64 bits before multiplying so
    // large hour counts cannot overflow int. Example: now 1000 and 48 hours give expires 1000 +
    // 172800 = 173800.
    const int64_t now = now_();
    db_.prepare("INSERT INTO rentals (account_id, item_id, tokens, started, expires) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, account.id)
        .bind(2, item.id)
        .bind(3, item.spec.tokens)
        .bind(4, now)
        .bind(5, now + static_cast<int64_t>(item.spec.hours) * 3600)
        .run();
    // Read before commit, inside the transaction that debited it.
    const int left = balance();
    tx.commit();
    return {ChargeResult::Outcome::Charged, left};
}

// Each call appends one row; hitCount counts every row for a provider and media id, across all
// users.
void Store::recordHit(const std::string& provider, const std::string& user, const std::string& mediaId) {
    std::lock_guard lock(mutex_);
    db_.prepare("INSERT INTO hits (provider, user_id, media_id, at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, provider)
        .bind(2, user)
        .bind(3, mediaId)
        .bind(4, now_())
        .run();
}

int Store::hitCount(const std::string& provider, const std::string& mediaId) {
    std::lock_guard lock(mutex_);
    auto s = db_.prepare("SELECT COUNT(*) FROM hits WHERE provider = ?1 AND media_id = ?2");
    s.bind(1, provider).bind(2, mediaId);
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

}  // namespace headend
