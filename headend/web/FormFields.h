// Decoded fields of an application/x-www-form-urlencoded body or query.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace headend {

class FormFields {
public:
    // "+" is a blank, "%XX" a byte; a malformed escape is kept as it stands.
    static FormFields parse(const std::string& body);
    // The first value of the field, if it is present.
    std::optional<std::string> get(const std::string& name) const;
    std::string value(const std::string& name) const { return get(name).value_or(std::string()); }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

std::string percentDecode(const std::string& text);

}  // namespace headend
