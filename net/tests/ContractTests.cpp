#include <gtest/gtest.h>

#include "net/transport/Message.h"

TEST(MessageIdSourceTests, Placeholder) {
  Transport::MessageIdSource source;
  EXPECT_EQ(source.GenNext().Id, 1u);
}
