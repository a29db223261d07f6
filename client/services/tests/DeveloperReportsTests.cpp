// The ping history's bound and CSV report and the team-chat upload form,
// posted to the collector double's upload endpoint.

#include <gtest/gtest.h>

#include "client/app/utils/DeveloperReports.h"
#include "client/services/tests/ServicesTestRig.h"
#include "testing/LogCapture.h"
#include "testing/services/CollectorDouble.h"
#include "platform/web/WebForm.h"

namespace {

using Client::Utils::PingReceiveHistory;
using Client::Utils::TeamChatClient;
using Client::Utils::UploadFile;

TEST(PingReceiveHistory, KeepsTenThousandAndReportsMillisecondsFromTheFirst) {
  PingReceiveHistory h;
  const Shared::DateTime t0(2024, 5, 6, 7, 8, 9);
  for (int i = 0; i < 10001; ++i) h.Received(i == 0 ? 1000 : 1, t0);
  EXPECT_EQ(h.GetReceivedCount().Count, 10000);
  EXPECT_EQ(h.GetReceivedCount().TotalSize, 10000);
  h.Clear();
  h.Received(32, t0);
  h.Received(32, t0.Add(Shared::SystemTimeSpan::FromMilliseconds(15)));
  h.Received(64, t0.Add(Shared::SystemTimeSpan::FromMilliseconds(40)));
  const UploadFile f = h.Report();
  EXPECT_EQ(f.content, "0,32\n15,32\n40,64\n");
  EXPECT_EQ(f.channels, "#tolvane_reports");
  EXPECT_EQ(f.filetype, "csv");
  EXPECT_EQ(f.title, "ReceiveHistory: TotalSize = 128, Count = 3");
  EXPECT_EQ(f.filename, "ReceiveHistory_" + t0.ToString() + ".csv");
  PingReceiveHistory::SetToken("");
  EXPECT_FALSE(PingReceiveHistory::CanSendReport());
  EXPECT_FALSE(h.SendReport());
}

TEST(TeamChatClient, PostsTheFormInFieldOrderAndNeverLogsTheToken) {
  ServicesTest::Rig rig;
  Testing::Services::CollectorDouble collector("k", "chat-secret");
  Testing::LogCapture log;
  TeamChatClient::SetUploadFileUrl(collector.BaseUrl() + "/files.upload");
  UploadFile file;
  file.channels = "#reports";
  file.title = "Perf";
  file.filename = "perf.csv";
  file.filetype = "csv";
  file.content = "a,b\n1,2\n";
  TeamChatClient client("chat-secret");
  auto request = client.PostFile(file);
  ASSERT_NE(request, nullptr);
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/files.upload") == 1 && request->done; }));
  rig.Frames(2);
  const auto r = collector.Journal("/files.upload").at(0);
  EXPECT_TRUE(r.Authorized);
  std::vector<std::string> names;
  for (const auto& [name, value] : r.Fields) names.push_back(name);
  // initial_comment was empty: left out (the double lists parts by name).
  EXPECT_EQ(names, (std::vector<std::string>{"channels", "content", "filename", "filetype", "title", "token"}));
  EXPECT_EQ(r.Fields[1].second, "a,b\n1,2\n");
  TeamChatClient none("");
  EXPECT_EQ(none.PostFile(file), nullptr);
  none.PostMessage("#c", "t");
  bool broken = false;
  for (const auto& t : log.Texts()) {
    EXPECT_EQ(t.find("chat-secret"), std::string::npos) << t;
    broken = broken || t == "Broken, will be implemented later";
  }
  EXPECT_TRUE(broken);
  TeamChatClient::SetUploadFileUrl("https://chat.invalid/api/files.upload");
}

}  // namespace

namespace {

// The form's parts in the order they were added, each with its name.
TEST(WebForm, PartsInOrderWithTheirNames) {
  Platform::Web::WebForm form;
  form.AddField("token", "t");
  form.AddField("channels", "#c");
  form.AddField("content", "x");
  const std::vector<uint8_t> data = form.Data();
  const std::string body(data.begin(), data.end());
  const std::string b = form.Boundary();
  EXPECT_EQ(form.ContentType(), "multipart/form-data; boundary=" + b);
  EXPECT_EQ(body, "--" + b + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nt\r\n--" + b +
                      "\r\nContent-Disposition: form-data; name=\"channels\"\r\n\r\n#c\r\n--" + b +
                      "\r\nContent-Disposition: form-data; name=\"content\"\r\n\r\nx\r\n--" + b + "--\r\n");
}

}  // namespace
