// Template filling: each placeholder once, values copied as they are.
#include "headend/web/PageTemplate.h"

#include <gtest/gtest.h>

using namespace headend;

TEST(PageTemplate, FillsEachPlaceholderOnceAndNeverExpandsAValue) {
    const std::map<std::string, std::string, std::less<>> values = {
        {"A", "alpha"}, {"B", "{{A}}"}, {"C", "{{C}}{{C}}"}, {"EMPTY", ""}};
    struct Case {
        const char* text;
        const char* filled;
    } cases[] = {
        {"", ""},
        {"no placeholder", "no placeholder"},
        {"{{A}}", "alpha"},
        {"<{{A}}|{{A}}>", "<alpha|alpha>"},
        {"{{B}}", "{{A}}"},                   // a value that names a placeholder stays text
        {"{{C}}", "{{C}}{{C}}"},              // and one naming itself does not grow
        {"x{{EMPTY}}y", "xy"},
        {"{{UNKNOWN}} {{A}}", "{{UNKNOWN}} alpha"},
        {"{{A", "{{A"},                       // unclosed
        {"{{{{A}}", "{{alpha"},
        {"}}{{A}}{{", "}}alpha{{"},
        {"{{a}}", "{{a}}"},                   // names are case-sensitive
    };
    for (const Case& c : cases) EXPECT_EQ(fillTemplate(c.text, values), c.filled) << c.text;
}
