/*
 * Checks MethodName against the echo test schema: each of the three request and response pairs
 * resolves to its "EchoService.Method" name, and a request paired with another rpc's response is
 * refused with an Error naming both full message types.
 */
#include "internal/rpc/method_name.h"

#include <gtest/gtest.h>

#include "internal/error.h"
#include "testing/fakeplatform/testdata/echo.pb.h"

namespace orvo::rpc {
namespace {

namespace echo = orvo::fakeplatform::testing;

TEST(MethodName, NamesTheServiceAndMethodOfARequestAndResponsePair) {
  EXPECT_EQ(MethodName(echo::EchoServiceGetRequest::descriptor(),
                       echo::EchoServiceGetResponse::descriptor()),
            "EchoService.Get");
  EXPECT_EQ(MethodName(echo::EchoServiceSearchRequest::descriptor(),
                       echo::EchoServiceSearchResponse::descriptor()),
            "EchoService.Search");
  EXPECT_EQ(MethodName(echo::EchoServiceWatchRequest::descriptor(),
                       echo::EchoServiceWatchResponse::descriptor()),
            "EchoService.Watch");
}

TEST(MethodName, RefusesAPairThatNoRpcHas) {
  try {
    // Get's request with Search's response: each type belongs to some rpc, but no rpc has both, so
    // no match is found.
    MethodName(echo::EchoServiceGetRequest::descriptor(),
               echo::EchoServiceSearchResponse::descriptor());
    FAIL();
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(),
                 "no single rpc takes orvo.fakeplatform.testing.EchoServiceGetRequest and answers "
                 "orvo.fakeplatform.testing.EchoServiceSearchResponse");
  }
}

}  // namespace
}  // namespace orvo::rpc
