#include "shell/open_external.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(OpenExternal, OnlyWebAndMailAddressesLeaveTheProgram) {
  const struct {
    const char* url;
    bool external;
  } cases[] = {
      {"https://example.org/a?b=1", true},
      {"http://127.0.0.1:9/", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"MailTo:someone@example.org", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org", false},
      {"https:/example.org", false},
      {" https://example.org", false},
      {"/usr/bin/xterm", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_external_address(c.url), c.external) << c.url;
}

}  // namespace
}  // namespace quelto
