/*
 * Checks that UniqueFd closes a descriptor exactly once: moves hand ownership on without closing,
 * leaving the scope closes, and release gives the number back untouched until reset and Close take
 * it again.
 */
#include "internal/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace orvo {
namespace {

// Only EBADF from F_GETFD counts as closed; any other failure still counts as open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(UniqueFd, ClosesOnceWhateverPathTheDescriptorTakes) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd first(raw);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    UniqueFd third;
    third = std::move(second);
    EXPECT_TRUE(IsOpen(raw)) << "moving does not close";
  }
  EXPECT_FALSE(IsOpen(raw));

  UniqueFd held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int released = held.release();
  EXPECT_FALSE(held);
  EXPECT_TRUE(IsOpen(released));
  held.reset(released);
  EXPECT_TRUE(held.Close());
  EXPECT_FALSE(IsOpen(released));
  EXPECT_TRUE(held.Close()) << "nothing held, nothing to fail";
}

}  // namespace
}  // namespace orvo
