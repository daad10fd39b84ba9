// Tests that compare with a peer program (netpbm, ImageMagick, Pillow, ...).
// On a developer's machine a missing peer skips the test; under CI (the
// variable CI set) every peer must be there, so a missing one fails the test
// instead of letting the comparison pass unseen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"

namespace lumeno::test {

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

}  // namespace lumeno::test

// Ends the test when the peer is missing: a skip, or a failure under CI.
#define LUMENO_PEER_MISSING(what)                                         \
  do {                                                                    \
    if (::lumeno::test::UnderCi()) FAIL() << what << " is not installed"; \
    GTEST_SKIP() << what << " is not installed";                          \
  } while (0)

// const std::string var = the path of the tool; ends the test without it.
#define LUMENO_NEED_TOOL(var, name)                            \
  const std::string var = ::lumeno::test::FindTool(name);      \
  if (var.empty()) LUMENO_PEER_MISSING(name)
