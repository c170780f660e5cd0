// Every model test runs with the builder's resources registered (dialogs and string table).
#include <gtest/gtest.h>

#include "resources/registration.h"

namespace {

class KypResources : public ::testing::Environment {
 public:
  void SetUp() override { RegisterKypResources(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new KypResources);

}  // namespace
