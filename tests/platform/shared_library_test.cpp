#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/cups_library.h"

namespace {

using platform::SharedLibrary;

TEST(SharedLibrary, AFunctionOfALoadedLibraryIsTheLibrarysOwn) {
  SharedLibrary library;
  std::string error;
  ASSERT_TRUE(library.Open("libc.so.6", error)) << error;
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(library.Find(length, "strlen", error)) << error;
  EXPECT_EQ(length("seven!!"), 7u);
  EXPECT_EQ(error, "");
}

// The reasons name what is missing, in one line.
TEST(SharedLibrary, AMissingLibraryOrFunctionIsNamedInTheReason) {
  std::string error;
  SharedLibrary missing;
  EXPECT_FALSE(missing.Open("libquodline-none.so.7", error));
  EXPECT_NE(error.find("libquodline-none.so.7"), std::string::npos) << error;
  void (*function)() = nullptr;
  EXPECT_FALSE(missing.Find(function, "strlen", error));
  EXPECT_EQ(function, nullptr);

  SharedLibrary stand_in;
  ASSERT_TRUE(stand_in.Open(STAND_IN_LIBRARY, error)) << error;
  EXPECT_FALSE(stand_in.Find(function, "cupsGetDests2", error));
  EXPECT_EQ(function, nullptr);
  EXPECT_EQ(error, std::string(STAND_IN_LIBRARY) + " has no cupsGetDests2");
}

// Every function the program calls is found in the CUPS the program is
// built with: a name mistyped in the table would show only at printing.
TEST(SharedLibrary, TheSystemsCupsHasEveryFunctionTheProgramCalls) {
  platform::CupsLibrary cups;
  std::string error;
  ASSERT_TRUE(platform::OpenCups(cups, error)) << error;
  EXPECT_NE(cups.cupsServer, nullptr);
  EXPECT_NE(cups.cupsServer(), nullptr);
}

}  // namespace
