// The network tests run under one QCoreApplication, whose thread is the main
// thread that the network threads hand their work to.
//
// With ORVENIX_TEST_OPENAT2_REFUSED set the process first refuses itself
// openat2 with EPERM, as some sandboxes do, before any thread starts.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include "support/RefusedOpenat2.h"

int main(int argc, char** argv) {
  if (const char* refused = std::getenv("ORVENIX_TEST_OPENAT2_REFUSED"); refused && *refused) {
    const std::string error = testsupport::RefuseOpenat2();
    if (!error.empty()) {
      std::fprintf(stderr, "openat2 could not be refused: %s\n", error.c_str());
      return 1;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
