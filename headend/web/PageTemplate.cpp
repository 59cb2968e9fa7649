// One pass over a page template: the filled-in values are copied, never scanned.
#include "headend/web/PageTemplate.h"

namespace headend {

std::string fillTemplate(std::string_view text, const std::map<std::string, std::string, std::less<>>& values) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (from < text.size()) {
        const size_t open = text.find("{{", from);
        const size_t close = open == std::string_view::npos ? open : text.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        const auto value = values.find(text.substr(open + 2, close - open - 2));
        if (value == values.end()) {
            // Not ours: keep the braces and look again just after them, so "{{{{A}}" still finds {{A}}.
            out.append(text.substr(from, open + 2 - from));
            from = open + 2;
            continue;
        }
        out.append(text.substr(from, open - from));
        out.append(value->second);
        from = close + 2;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace headend
