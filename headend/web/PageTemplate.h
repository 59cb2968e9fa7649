// Fills a page template's {{NAME}} placeholders in one pass over the template.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace headend {

// Every {{NAME}} of `text` with a value in `values` is replaced by it; other text, unknown names
// and an unclosed "{{" stay as they are. The values are never looked at again, so a request, a
// title or an account name that holds a placeholder is shown as text and cannot expand into the
// page (a query of repeated "{{CONTENT}}" once multiplied the catalogue in every answer).
std::string fillTemplate(std::string_view text, const std::map<std::string, std::string, std::less<>>& values);

}  // namespace headend
