/*
 * Default-built wizard template and wizard text array each hold thirteen entries: pages and text
 * groups respectively.
 */
#include <gtest/gtest.h>

#include "bytebuilder.h"
#include "installer/model/pictures.h"
#include "installer/model/wiztemplate.h"
#include "installer/model/wiztexts.h"
#include "installer/model/writeops.h"

TEST(ModelHeaders, Construct) {
  kyp::CWizTemplate t;
  EXPECT_EQ(t.pages.size(), 13u);
  kyp::CWizTextArray texts;
  EXPECT_EQ(texts.size(), 13u);
}
