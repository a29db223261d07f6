/*
 * Exercises the socket wrappers, the syslog line format, the file helpers and the zip writer
 * against the real system: loopback connections and files in temporary folders. Sockets bind to
 * port 0 and the tests ask for the port they were given, so runs do not compete for a fixed one.
 * Results are checked through a second path where there is one: files are read back with a plain
 * stream and archives with a separate zip reader.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/archive/ZipArchive.h"
#include "platform/files/Files.h"
#include "platform/net/SocketAddress.h"
#include "platform/net/Sockets.h"
#include "platform/net/Syslog.h"
#include "testing/ZipReader.h"
#include "testing/TempFolder.h"

using namespace Platform::Net;
namespace fs = std::filesystem;

namespace {

using Folder = Testing::TempFolder;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SocketsTests, TcpStreamRoundTripOverLoopback) {
  TcpListener listener("127.0.0.1", 0);
  listener.Start(2);
  ASSERT_NE(listener.LocalPort(), 0);
  EXPECT_FALSE(listener.Pending());
  auto client = TcpStream::Connect("127.0.0.1", listener.LocalPort());
  // The kernel completes the handshake from the listen backlog, so Connect returns before anyone
  // accepts and one thread can play both ends.
  auto server = listener.AcceptTcpClient(5000);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->RemoteAddress(), "127.0.0.1");
  client->Send("hello", 5);
  char buf[16];
  const auto n = server->Receive(buf, sizeof(buf), 5000);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(std::string(buf, *n), "hello");
  // No value means that nothing arrived in time, while a value of 0 means that the peer closed.
  // The fallback of 99 below keeps a timeout from passing as a close.
  EXPECT_FALSE(server->Receive(buf, sizeof(buf), 0).has_value());
  client->Close();
  EXPECT_EQ(server->Receive(buf, sizeof(buf), 5000).value_or(99), 0u);
  EXPECT_THROW(client->Send("x", 1), SocketException);
}

TEST(SocketsTests, ConnectFailuresThrow) {
  TcpListener bound("127.0.0.1", 0);
  bound.Bind();  // bound, not listening: refused
  EXPECT_FALSE(bound.IsListening());
  EXPECT_THROW(TcpStream::Connect("127.0.0.1", bound.LocalPort()), SocketException);
  EXPECT_THROW(TcpStream::Connect("127.0.0.1", 0), SocketException);
  // 70000 does not fit 16 bits. It has to fail and not wrap round to port 70000 - 65536 = 4464.
  EXPECT_THROW(TcpStream::Connect("127.0.0.1", 70000), SocketException);
  EXPECT_THROW(TcpStream::Connect("", 80), SocketException);
  EXPECT_THROW(TcpListener("not an address", 0).Start(1), SocketException);
}

TEST(SocketsTests, NamesAndAddresses) {
  EXPECT_TRUE(IsIPv4Address("127.0.0.1"));
  EXPECT_FALSE(IsIPv4Address("localhost"));
  EXPECT_FALSE(IsIPv4Address("300.0.0.1"));
  EXPECT_EQ(ResolveIPv4("10.1.2.3"), "10.1.2.3");
  EXPECT_EQ(ResolveIPv4("localhost").rfind("127.", 0), 0u);
  EXPECT_FALSE(MachineName().empty());
}

TEST(SocketsTests, UdpDatagrams) {
  UdpSocket server;
  server.Bind("127.0.0.1", 0);
  UdpSocket client;
  client.Connect("127.0.0.1", server.LocalPort());
  client.Send("one", 3);
  client.Send("two!", 4);
  char buf[16];
  // Each receive returns one datagram: 3 bytes and then 4, not the 7 that a stream could hand over
  // together.
  EXPECT_EQ(server.Receive(buf, sizeof(buf), 5000).value_or(0), 3u);
  EXPECT_EQ(std::string(buf, 3), "one");
  EXPECT_EQ(server.Receive(buf, sizeof(buf), 5000).value_or(0), 4u);
  EXPECT_FALSE(server.Receive(buf, sizeof(buf), 0).has_value());
}

TEST(SocketsTests, UdpWaitReadable) {
  UdpSocket server;
  server.Bind(SocketAddress(IpAddress::Loopback(AddressFamily::InterNetwork), 0));
  // Read after the bind, when the system has replaced port 0 with a real one.
  const SocketAddress to = *server.LocalAddress();
  UdpSocket client;
  const uint8_t one[] = {7};

  // Nothing sent: a look and a short wait both come back empty.
  EXPECT_FALSE(server.WaitReadable(0));
  EXPECT_FALSE(server.WaitReadable(5));
  // A waiting datagram, also an empty one, reports at once and stays to read.
  client.SendTo(one, 1, to);
  EXPECT_TRUE(server.WaitReadable(5000));
  EXPECT_TRUE(server.WaitReadable(0));
  uint8_t buffer[8];
  SocketAddress source = to;
  EXPECT_EQ(server.ReceiveFrom(buffer, sizeof(buffer), source), 1);
  EXPECT_FALSE(server.WaitReadable(0));
  client.SendTo(one, 0, to);
  EXPECT_TRUE(server.WaitReadable(5000));
  // Here 0 is the length of an empty datagram, not the end of a connection as it is for TCP.
  EXPECT_EQ(server.ReceiveFrom(buffer, sizeof(buffer), source), 0);

  // A dispose ends a long wait in progress on another thread well before
  // its time is out.
  std::atomic<bool> waiting{false};
  std::atomic<int> outcome{0};  // 1 disposed, 2 something else
  const auto start = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    waiting.store(true);
    try {
      server.WaitReadable(60000);
      outcome.store(2);
    } catch (const SocketDisposedException&) {
      outcome.store(1);
    } catch (...) {
      outcome.store(2);
    }
  });
  while (!waiting.load()) std::this_thread::yield();
  // `waiting` is set just before the call, so the dispose may come shortly before the wait starts
  // or in the middle of it. Both must end in SocketDisposedException.
  server.Dispose();
  waiter.join();
  EXPECT_EQ(outcome.load(), 1);
  // The limit is half of the 60 s wait, so a wait that simply ran out cannot pass even on a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_THROW(server.WaitReadable(0), SocketDisposedException);
}

TEST(SyslogTests, Rfc3164Form) {
  struct Case {
    SyslogMessage message;
    std::string expected;
  };
  SyslogMessage base;
  base.Facility = 16;
  base.Severity = 3;
  base.Year = 2019;
  base.Month = 8;
  base.Day = 1;
  base.Hour = 9;
  base.Minute = 5;
  base.Second = 7;
  base.HostName = "android-10.0.0.5";
  base.AppName = "reze";
  base.Text = "(E0) ERROR:text";
  // The number in front is facility * 8 + severity: 16 * 8 + 3 = 131. A one-digit day is padded
  // with a space, the time with zeros.
  std::vector<Case> cases = {{base, "<131>Aug  1 09:05:07 android-10.0.0.5 reze: (E0) ERROR:text"}};
  SyslogMessage odd = base;
  odd.Severity = 6;
  odd.Month = 12;
  odd.Day = 24;
  odd.HostName = "my host";
  odd.AppName = "re ze:[1]";
  // 16 * 8 + 6 = 134. The space in the host name becomes a hyphen, while the app name loses its
  // space and punctuation, so "re ze:[1]" turns into "reze1".
  cases.push_back({odd, "<134>Dec 24 09:05:07 my-host reze1: (E0) ERROR:text"});
  SyslogMessage empty = base;
  empty.HostName.clear();
  empty.Facility = 99;
  empty.Severity = -4;
  // Values out of range are clamped: facility 99 to 23 and severity -4 to 0, which gives 23 * 8 +
  // 0 = 184. An empty host name is written as a hyphen so that the field is still there.
  cases.push_back({empty, "<184>Aug  1 09:05:07 - reze: (E0) ERROR:text"});
  Rfc3164Serializer serializer;
  for (const Case& c : cases) EXPECT_EQ(serializer.Serialize(c.message), c.expected);
}

TEST(FilesTests, MoveNeverReplacesAFile) {
  Folder dir;
  std::ofstream(dir / "a") << "A";
  std::ofstream(dir / "b") << "B";
  // A plain POSIX rename would replace the target silently; this move must fail and leave the
  // target's content alone.
  EXPECT_THROW(Platform::Files::MoveFile(dir / "a", dir / "b"), std::system_error);
  EXPECT_EQ(Read(dir / "b"), "B");
  Platform::Files::MoveFile(dir / "a", dir / "c");
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_EQ(Read(dir / "c"), "A");
  EXPECT_THROW(Platform::Files::MoveFile(dir / "missing", dir / "d"), std::system_error);
}

TEST(FilesTests, LastWriteTimeAndAppending) {
  Folder dir;
  const std::string path = dir / "f";
  {
    Platform::Files::AppendStream stream(path, 8192);
    EXPECT_EQ(stream.Length(), 0);
    stream.Write("abc", 3);
    EXPECT_EQ(Read(path), "") << "still in the buffer";
    stream.Flush();
    EXPECT_EQ(Read(path), "abc");
    stream.Close();
  }
  Platform::Files::AppendStream again(path, 16);
  // The length counts what was in the file before the stream was opened, not just what this stream
  // has written.
  EXPECT_EQ(again.Length(), 3);
  again.Write("de", 2);
  // There is no Flush here: Close has to write out the two buffered bytes itself.
  again.Close();
  EXPECT_EQ(Read(path), "abcde");
  // The odd 123 ms at the end show that the time is kept to the millisecond and not rounded to
  // seconds.
  Platform::Files::SetLastWriteTimeUnixMs(path, 1564653600123);
  EXPECT_EQ(Platform::Files::LastWriteTimeUnixMs(path), 1564653600123);
  EXPECT_THROW(Platform::Files::LastWriteTimeUnixMs(dir / "missing"), std::system_error);
  // Opening creates the file but not the folders above it.
  EXPECT_THROW(Platform::Files::AppendStream(dir / "no/such/folder/f", 8192), std::system_error);
}

TEST(ZipArchiveTests, EntriesReadBackByNameAndBytes) {
  Folder dir;
  std::vector<uint8_t> big(100000);
  // The pattern repeats every 251 bytes, so deflate has much to gain, and a lost or shifted block
  // would still show in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 % 251);
  {
    std::ofstream out(dir / "big.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
  }
  Platform::Archive::ZipArchiveWriter writer;
  writer.AddEntry("text.txt", {'h', 'i'});
  writer.AddFile("big.bin", dir / "big.bin");
  writer.AddEntry("empty", {});
  std::ostringstream out;
  writer.Save(out);
  const std::string bytes = out.str();
  const auto zip = Testing::ReadZip(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(zip.Ok) << zip.Error;
  ASSERT_EQ(zip.Entries.size(), 3u);
  EXPECT_EQ(zip.Entries[0].Name, "text.txt");
  EXPECT_EQ(zip.Entries[0].Bytes, (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(zip.Entries[1].Name, "big.bin");
  EXPECT_EQ(zip.Entries[1].Bytes, big);
  EXPECT_TRUE(zip.Entries[2].Bytes.empty());
  EXPECT_LT(bytes.size(), big.size()) << "deflated";
  EXPECT_THROW(writer.AddFile("missing", dir / "missing"), std::system_error);
}

TEST(ZipArchiveTests, EmptyArchiveIsReadable) {
  Platform::Archive::ZipArchiveWriter writer;
  const auto bytes = writer.ToBytes();
  // An archive without entries is just the end of central directory record, which takes 22 bytes
  // when it has no comment.
  EXPECT_EQ(bytes.size(), 22u);
  const auto zip = Testing::ReadZip(bytes);
  EXPECT_TRUE(zip.Ok) << zip.Error;
  EXPECT_TRUE(zip.Entries.empty());
}
