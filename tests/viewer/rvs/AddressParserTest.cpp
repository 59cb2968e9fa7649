// Address parser: a table of addresses with the fields and result each must give.
#include <gtest/gtest.h>

#include <string>

#include "viewer/rvs/AddressParser.h"

namespace {

// One table row: name becomes the test's name, result is parseAddress's expected return value, and
// the field values are checked only when result is 0.
struct AddressCase {
  std::string name;
  std::string address;
  int result;
  std::string scheme, host;
  // Rows with no port in the address expect -1; failing rows leave it unchecked.
  int port;
  std::string path;
};

class AddressParserCase : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressParserCase, Fields) {
  const AddressCase& c = GetParam();
  // Field sizes as the viewer uses them; canaries after each field catch an overrun.
  struct {
    char scheme[10];
    char canary1 = 'x';
    char host[50];
    char canary2 = 'x';
    char path[50];
    char canary3 = 'x';
  } f;
  // 12345 is a sentinel, so a row expecting -1 proves the parser wrote the port itself.
  int port = 12345;
  EXPECT_EQ(c.result, ZeltoNet::parseAddress(c.address.c_str(), f.scheme, sizeof f.scheme, f.host, sizeof f.host,
                                              &port, f.path, sizeof f.path));
  // After a failure the field contents are not compared; only the canaries below are checked.
  if (c.result == 0) {
    EXPECT_EQ(c.scheme, f.scheme);
    EXPECT_EQ(c.host, f.host);
    EXPECT_EQ(c.port, port);
    EXPECT_EQ(c.path, f.path);
  }
  // The canaries are checked for every row, failing ones included.
  EXPECT_EQ('x', f.canary1);
  EXPECT_EQ('x', f.canary2);
  EXPECT_EQ('x', f.canary3);
}

// Both are longer than the 50-byte fields, so the parser must cut them to 49 characters plus the
// terminator.
const std::string kLongHost(60, 'h');
const std::string kLongPath = "/" + std::string(70, 'p');

// The last lambda turns each row's name into the test name, so names must be unique and contain
// only identifier characters.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressParserCase,
    testing::Values(
        AddressCase{"Full", "rvs://media.example:7139/live/one", 0, "rvs", "media.example", 7139, "/live/one"},
        AddressCase{"BracketedIpv6", "rvs://[::1]:7139/x", 0, "rvs", "::1", 7139, "/x"},
        AddressCase{"BracketedIpv6NoPort", "rvs://[fe80::2]/x", 0, "rvs", "fe80::2", -1, "/x"},
        AddressCase{"BracketedIpv6AtEnd", "rvs://[::1]", 0, "rvs", "::1", -1, ""},
        AddressCase{"BracketFollowedByJunkFails", "rvs://[::1]x/y", -1, "", "", 0, ""},
        AddressCase{"NoPort", "rvs://host/x", 0, "rvs", "host", -1, "/x"},
        AddressCase{"EmptyPort", "rvs://host:/x", 0, "rvs", "host", -1, "/x"},
        AddressCase{"PortLeadingDigitsOnly", "rvs://host:12ab/x", 0, "rvs", "host", 12, "/x"},
        AddressCase{"PortWithoutDigits", "rvs://host:ab/x", 0, "rvs", "host", 0, "/x"},
        AddressCase{"HugePortSaturates", "rvs://host:99999999999999999999/x", 0, "rvs", "host", 2147483647, "/x"},
        AddressCase{"PortAtEnd", "rvs://host:80", 0, "rvs", "host", 80, ""},
        AddressCase{"OneSlashFails", "rvs:/host", -1, "", "", 0, ""},
        AddressCase{"NoSlashFails", "rvs:host", -1, "", "", 0, ""},
        AddressCase{"SchemeAlone", "rvs:", 0, "rvs", "", -1, ""},
        AddressCase{"NoColonIsAllScheme", "rvsho", 0, "rvsho", "", -1, ""},
        AddressCase{"EmptyText", "", 0, "", "", -1, ""},
        AddressCase{"LongSchemeCut", "abcdefghijkl://h/p", 0, "abcdefghi", "h", -1, "/p"},
        AddressCase{"LongHostKeeps49", "rvs://" + kLongHost + "/x", 0, "rvs", kLongHost.substr(0, 49), -1, "/x"},
        AddressCase{"LongPathKeeps49", "rvs://h" + kLongPath, 0, "rvs", "h", -1, kLongPath.substr(0, 49)},
        AddressCase{"PathKeepsColonsAndBrackets", "rvs://h:1/a:b/[c]", 0, "rvs", "h", 1, "/a:b/[c]"}),
    [](const testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

// A null address fails with -1; null output buffers with size 0 are not written, and an 8-byte
// host buffer keeps 7 characters plus the terminator.
TEST(AddressParser, NullAddressFailsAndNullFieldsAreSkipped) {
  int port = 0;
  EXPECT_EQ(-1, ZeltoNet::parseAddress(nullptr, nullptr, 0, nullptr, 0, &port, nullptr, 0));
  char host[8];
  EXPECT_EQ(0, ZeltoNet::parseAddress("rvs://somehost:5/p", nullptr, 0, host, sizeof host, &port, nullptr, 0));
  EXPECT_STREQ("somehos", host);
  EXPECT_EQ(5, port);
}

}  // namespace
