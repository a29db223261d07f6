#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/tests/ReliableWorld.h"
#include "testing/LogCapture.h"

using namespace NetTesting;
using ::testing::ElementsAre;

namespace {

DatagramNetwork::Settings Clean() { return DatagramNetwork::Settings{}; }

TEST(ReliableTransportTests, HandshakeAndExchange) {
  ReliableWorld world(Clean());
  ASSERT_TRUE(world.StartServer());
  auto& client = world.AddClient();
  ASSERT_TRUE(world.StepUntil([&] { return client.handler.mEndPoint != nullptr; }, 100));
  EXPECT_EQ(world.ack.AckData(), std::vector<std::string>{"client-key"});
  EXPECT_EQ(client.handler.mAckResponse, "server-answer");
  auto server = world.ack.Handler(0);
  ASSERT_TRUE(world.StepUntil([&] { return server->mEndPoint != nullptr; }, 10));
  for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(client.handler.mEndPoint->Send(BufferOf({i})), SendResult::Ok);
  ASSERT_TRUE(world.StepUntil([&] { return server->Received().size() == 10; }, 100));
  EXPECT_EQ(server->Received()[9], std::vector<int32_t>{9});
}

}  // namespace
