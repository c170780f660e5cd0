// Included by one source file of a test program: every test runs with the builder's resources
// registered (dialogs and string table).
#pragma once

#include <gtest/gtest.h>

#include "resources/registration.h"

namespace {

class KypResources : public ::testing::Environment {
 public:
  void SetUp() override { RegisterKypResources(); }
};

const auto* const kKypResourcesEnvironment = ::testing::AddGlobalTestEnvironment(new KypResources);

}  // namespace
