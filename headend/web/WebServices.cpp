// Every refusal is an answer without a server list and with a readable message, so the client
// stops with that text instead of playing something it may not.
#include "headend/web/WebServices.h"

#include "headend/web/StreamCipher.h"

namespace headend {

WebServices::WebServices(Store& store, std::string rvsBase, std::string addressPassphrase)
    : store_(store), rvsBase_(std::move(rvsBase)), passphrase_(std::move(addressPassphrase)) {}

// The key text is built for every account. Server addresses are encrypted only when the account's
// secure token is neither empty nor "0".
FeedContext WebServices::feedContext(const Account& account) const {
    FeedContext c;
    c.rvsBase = rvsBase_;
    c.keyText = addressKeyText(passphrase_, account.secureToken);
    c.encryptServers = !account.secureToken.empty() && account.secureToken != "0";
    return c;
}

// Checks run in a fixed order: required fields, then sign-in, then the enabled flag, then that the
// item is a Title. Only after all of them does the charge field choose the answer.
std::string WebServices::payPerView(const FormFields& form) {
    const std::string provider = form.value("ispID");
    const std::string user = form.value("username");
    const std::string password = form.value("password");
    const std::string mediaId = form.value("medialibraryid");
    const std::string charge = form.value("charge");
    if (provider.empty() || user.empty() || password.empty() || mediaId.empty())
        return errorAnswer("Incomplete request: ispID, username, password and medialibraryid are required.");
    Account account;
    // On Accepted the store has filled `account`, which every later step reads.
    switch (store_.checkSignIn(provider, user, password, &account)) {
    case SignInCheck::UnknownUserOrProvider: return errorAnswer("Unknown user or provider.");
    case SignInCheck::WrongPassword: return errorAnswer("Wrong password.");
    case SignInCheck::Accepted: break;
    }
    if (!account.enabled) return errorAnswer("This account is disabled.");
    const auto item = store_.item(provider, mediaId);
    // A channel id given here is refused as an unknown title, the same as an id the store does not
    // know.
    if (!item || item->spec.kind != ItemKind::Title) return errorAnswer("Unknown title: " + mediaId + ".");

    // charge "0" only reports the entitlement and the token balance. A message is added only when
    // the title is Unavailable.
    if (charge == "0") {
        const auto e = store_.entitlement(account, *item);
        return subscriptionAnswer(isSubscribedValue(e), e == Entitlement::Unavailable ? "Not in your subscription." : "",
                                  account.tokens);
    }
    // charge "1" asks the store to charge. Each answer carries the balance from the charge result
    // rather than the account read at sign-in.
    if (charge == "1") {
        const auto r = store_.charge(account, *item);
        switch (r.outcome) {
        case ChargeResult::Outcome::Charged:
            return subscriptionAnswer("2", "Charged " + std::to_string(item->spec.tokens) + " tokens.", r.balance);
        // The entitlement is read again so the answer says how the user already holds the title.
        case ChargeResult::Outcome::AlreadyEntitled:
            return subscriptionAnswer(isSubscribedValue(store_.entitlement(account, *item)), "Nothing charged.",
                                      r.balance);
        case ChargeResult::Outcome::NotEnoughTokens:
            return subscriptionAnswer("0", "Not enough tokens.", r.balance);
        case ChargeResult::Outcome::NotForRent:
            return subscriptionAnswer("-1", "Not in your subscription.", r.balance);
        }
    }
    // charge "2" gives a stream feed only to Included or Rented titles. Any other entitlement is
    // told to charge first.
    if (charge == "2") {
        const auto e = store_.entitlement(account, *item);
        if (e != Entitlement::Included && e != Entitlement::Rented)
            return errorAnswer("Not rented: charge the title first.");
        return streamFeed(*item, feedContext(account), isSubscribedValue(e));
    }
    // Any other charge value, including an empty one, is refused.
    return errorAnswer("charge must be 0, 1 or 2.");
}

// No password is checked here. The account is found by provider and user alone, but it must be
// enabled and the item must be a Channel.
std::string WebServices::channelFeed(const FormFields& form) {
    // The channel request carries the provider as "userID" and the user as "sID", no password.
    const std::string provider = form.value("userID");
    const std::string user = form.value("sID");
    const std::string channel = form.value("channelid");
    if (provider.empty() || user.empty() || channel.empty())
        return errorAnswer("Incomplete request: userID, sID and channelid are required.");
    const auto account = store_.account(provider, user);
    if (!account) return errorAnswer("Unknown user or provider.");
    if (!account->enabled) return errorAnswer("This account is disabled.");
    const auto item = store_.item(provider, channel);
    if (!item || item->spec.kind != ItemKind::Channel) return errorAnswer("Unknown channel: " + channel + ".");
    return streamFeed(*item, feedContext(*account), "");
}

// The item is not checked for kind, and the account is not checked for being enabled. The hit is
// recorded before the answer is built.
std::string WebServices::hit(const FormFields& form) {
    const std::string provider = form.value("ispID");
    const std::string user = form.value("userName");
    const std::string mediaId = form.value("iptvID");
    if (provider.empty() || user.empty() || mediaId.empty())
        return errorAnswer("Incomplete request: ispID, userName and iptvID are required.");
    if (!store_.account(provider, user)) return errorAnswer("Unknown user or provider.");
    if (!store_.item(provider, mediaId)) return errorAnswer("Unknown channel: " + mediaId + ".");
    store_.recordHit(provider, user, mediaId);
    return hitAnswer(mediaId);
}

}  // namespace headend
