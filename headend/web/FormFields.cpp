// Form decoding shared by the web services.
#include "headend/web/FormFields.h"

namespace headend {

// Decodes in a single pass, so "%2B" becomes a literal '+' and is not turned into a blank a second
// time. A '%' needs two hex digits of either case after it, so "%4" at the end or "%zz" is copied
// as it stands. A decoded byte may have any value, NUL included.
std::string percentDecode(const std::string& text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
                   hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

FormFields FormFields::parse(const std::string& body) {
    FormFields f;
    size_t start = 0;
    // Splits on '&' and skips empty pairs, such as the one in "a=1&&b=2" or an empty body. Only
    // the first '=' separates name from value, so "k=a=b" gives k with "a=b", and a pair without
    // '=' gets an empty value. Repeated names are all kept in arrival order.
    while (start <= body.size()) {
        auto amp = body.find('&', start);
        if (amp == std::string::npos) amp = body.size();
        const std::string pair = body.substr(start, amp - start);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            if (eq == std::string::npos) f.fields_.emplace_back(percentDecode(pair), std::string());
            else f.fields_.emplace_back(percentDecode(pair.substr(0, eq)), percentDecode(pair.substr(eq + 1)));
        }
        start = amp + 1;
    }
    return f;
}

std::optional<std::string> FormFields::get(const std::string& name) const {
    for (const auto& [k, v] : fields_)
        if (k == name) return v;
    return std::nullopt;
}

}  // namespace headend
