/*
 * Checks that libcurl is mapped into the process only after the first curl call, and that URL
 * parsing, long, pointer and curl_off_t options, an error text and a getinfo pointer all pass
 * through to the library intact.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

#include "testing/process/files.h"

namespace {

// Any mapping whose path contains libcurl.so counts, whatever the version suffix.
bool LibcurlMapped() {
  return orvo::testing_support::ReadFile("/proc/self/maps").find("libcurl.so") != std::string::npos;
}

// One test: whether the library is mapped depends on what ran before in the process.
TEST(LazyLibcurl, OpensTheLibraryOnTheFirstCallAndForwardsEveryKind) {
  // Holds only while no earlier code in this process has made a curl call.
  EXPECT_FALSE(LibcurlMapped());

  CURLU* url = curl_url();
  ASSERT_NE(url, nullptr);
  EXPECT_TRUE(LibcurlMapped());
  EXPECT_EQ(curl_url_set(url, CURLUPART_URL, "https://example.test:8443/a?b=c", 0), CURLUE_OK);
  char* host = nullptr;
  ASSERT_EQ(curl_url_get(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
  EXPECT_STREQ(host, "example.test");
  curl_free(host);
  curl_url_cleanup(url);

  // Long, pointer and off_t options, and a failure text, on a transfer that cannot connect.
  curl_slist* headers = curl_slist_append(nullptr, "X-Test: 1");
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L), CURLE_OK);
  // An option in the curl_off_t range, which must be read as a curl_off_t argument and not as a
  // long.
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t{1} << 40), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
  CURLcode code = curl_easy_perform(curl);
  // Nothing listens on loopback port 1, so the transfer fails at once without touching a network.
  EXPECT_EQ(code, CURLE_COULDNT_CONNECT);
  EXPECT_STREQ(curl_easy_strerror(code), "Couldn't connect to server");
  long status = -1;
  EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  // No answer arrived, so libcurl leaves the response code at 0.
  EXPECT_EQ(status, 0);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
}

}  // namespace
