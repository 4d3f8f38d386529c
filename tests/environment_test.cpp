// Every test of this binary can rely on the template table being loaded,
// whichever test runs first or alone.
#include <gtest/gtest.h>

#include "core/templates.h"

namespace {
class template_environment : public ::testing::Environment {
 public:
  void SetUp() override { load_template_table(); }
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new template_environment);
}  // namespace
