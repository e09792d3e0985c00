// libcurl stays out of the process until something makes a request; then every call reaches it.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace quelto {
namespace {

// Searches the process's own memory map, which Linux provides as text. An unreadable map gives an
// empty text and so the answer false.
bool libcurl_is_mapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  return text.find("libcurl") != std::string::npos;
}

// Reporting the full size tells libcurl that the data was consumed; a smaller number would abort a
// transfer.
std::size_t take_nothing(char*, std::size_t size, std::size_t count, void*) { return size * count; }

TEST(LazyCurl, LoadsOnFirstUseAndPassesEveryKindOfArgumentOn) {
  // Holds only while nothing earlier in this process has called libcurl.
  EXPECT_FALSE(libcurl_is_mapped());
  CURLU* url = curl_url();
  ASSERT_NE(url, nullptr);
  EXPECT_TRUE(libcurl_is_mapped());
  EXPECT_EQ(curl_url_set(url, CURLUPART_URL, "http://127.0.0.1:8080/a?b", 0), CURLUE_OK);
  char* host = nullptr;
  ASSERT_EQ(curl_url_get(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
  EXPECT_STREQ(host, "127.0.0.1");
  // libcurl allocated this string, so its own function must release it.
  curl_free(host);
  curl_url_cleanup(url);

  CURL* easy = curl_easy_init();
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:8080/"), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, take_nothing), CURLE_OK);
  // The option argument is variadic, so its type must be exact: this value needs 41 bits.
  EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t{1} << 40), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "no-such-protocol"), CURLE_UNSUPPORTED_PROTOCOL);
  // Starting at -1 shows that the call really wrote the 0.
  long status = -1;
  EXPECT_EQ(curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  EXPECT_EQ(status, 0);
  curl_easy_cleanup(easy);
}

}  // namespace
}  // namespace quelto
