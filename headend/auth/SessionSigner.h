// Signs a provider and user into the guide address, so the guide shows an account's own data
// only to the client that signed in as it (the user id the client appends proves nothing).
#pragma once

#include <string>

namespace headend {

class SessionSigner {
public:
    SessionSigner();  // a random secret: tokens last as long as this headend runs
    explicit SessionSigner(std::string secret);

    std::string token(const std::string& provider, const std::string& user) const;
    bool check(const std::string& provider, const std::string& user, const std::string& token) const;

private:
    std::string secret_;
};

}  // namespace headend
