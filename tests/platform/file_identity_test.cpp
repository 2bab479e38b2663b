/*
 * Checks that SameFile goes by the file itself, not by its name or content, whether an identity
 * was taken from a path or from an open descriptor.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

using platform::IdentityOfDescriptor;
using platform::IdentityOfPath;
using platform::SameFile;

TEST(FileIdentity, NamesOfOneFileMatchAndOthersDoNot) {
  testing_support::TempDir dir;
  const std::string file = dir.File("a.csv");
  const std::string other = dir.File("b.csv");
  dir.Write("a.csv", "x");
  // The same byte as in a.csv, so equal content cannot pass for one file.
  dir.Write("b.csv", "x");
  ASSERT_EQ(link(file.c_str(), dir.File("hard.csv").c_str()), 0);
  ASSERT_EQ(symlink(file.c_str(), dir.File("soft.csv").c_str()), 0);

  const auto identity = IdentityOfPath(file);
  EXPECT_TRUE(SameFile(identity, IdentityOfPath(dir.File("hard.csv"))));
  EXPECT_TRUE(SameFile(identity, IdentityOfPath(dir.File("soft.csv"))));
  EXPECT_FALSE(SameFile(identity, IdentityOfPath(other)));
  EXPECT_FALSE(SameFile(identity, IdentityOfPath(dir.File("missing.csv"))));
  // A missing file has no identity to compare, so even the same missing name does not match
  // itself.
  EXPECT_FALSE(SameFile(IdentityOfPath(dir.File("missing.csv")), IdentityOfPath(dir.File("missing.csv"))));

  const int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(SameFile(identity, IdentityOfDescriptor(fd)));
  close(fd);
}

TEST(FileIdentity, APipeMatchesNothing) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const auto identity = IdentityOfDescriptor(ends[0]);
  EXPECT_FALSE(identity.known);
  // The descriptor is open and the same both times, yet an identity that is not known matches
  // nothing.
  EXPECT_FALSE(SameFile(identity, IdentityOfDescriptor(ends[0])));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
