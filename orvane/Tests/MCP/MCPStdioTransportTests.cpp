/*
 * Tests the line framing and lifecycle of MCPStdioTransport over real pipes. Pipe owns both of its
 * ends and closes each one at most once. Each framing case writes its chunks and then closes the
 * write end, so the reader sees end of file and drain() can collect everything delivered. The
 * expected framing: lines split on line feeds, empty lines skipped, a last line without a line
 * feed dropped, carriage returns kept, and a line over maxLineBytes reported once as overlong
 * before serving goes on. Other tests cover read and write errors, disconnect, the framing of
 * send, and destruction while the reader is blocked.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCP/MCPStdioTransport.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {
namespace {

struct Pipe {
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    // Setting the end to -1 as it is closed makes the destructor skip an end that was already
    // closed by hand.
    if (readEnd >= 0) ::close(std::exchange(readEnd, -1));
  }
  void closeWrite() {
    if (writeEnd >= 0) ::close(std::exchange(writeEnd, -1));
  }
  void write(std::string_view bytes) const { ASSERT_EQ(writeAll(writeEnd, bytes), 0); }
  // Reads until count bytes have arrived or read returns 0 or an error, and returns only what it
  // got. While the write end is open and fewer bytes were sent, it blocks.
  std::string readAvailable(std::size_t count) const {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
      const ssize_t n = ::read(readEnd, bytes.data() + done, count - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }
  int readEnd = -1;
  int writeEnd = -1;
};

// Reads the stream to its end: the lines, with an overlong line shown as "<overlong>".
std::vector<std::string> drain(AsyncStream<MCPInboundLine>& stream) {
  std::vector<std::string> lines;
  while (auto line = stream.next()) lines.push_back(line->overlong ? "<overlong>" : line->data);
  return lines;
}

struct FramingCase {
  const char* name;
  std::vector<std::string> writes;
  // A line of exactly this many bytes is still delivered: with 5, "12345" passes and "123456" is
  // overlong.
  std::size_t maxLineBytes;
  std::vector<std::string> expected;
};

class StdioFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(StdioFraming, DeliversCompleteNonEmptyLinesInOrder) {
  const FramingCase& c = GetParam();
  Pipe input;
  Pipe output;
  MCPStdioTransport transport(input.readEnd, output.writeEnd, nullptr, c.maxLineBytes);
  transport.connect();
  for (const std::string& bytes : c.writes) input.write(bytes);
  // Closing the write end gives the reader end of file, so drain() returns.
  input.closeWrite();
  EXPECT_EQ(drain(transport.receive()), c.expected);
}

// 70000 bytes, more than 64 KiB. Two of these with limit 1024 make a 140000-byte overlong line.
const std::string kLong(70000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, StdioFraming,
    ::testing::Values(
        FramingCase{"TwoInOneRead", {"{\"a\":1}\n{\"b\":2}\n"}, 1024, {"{\"a\":1}", "{\"b\":2}"}},
        FramingCase{"SplitAcrossWrites", {"{\"a\"", ":1", "}\n"}, 1024, {"{\"a\":1}"}},
        FramingCase{"EmptyLinesSkipped", {"\n\nA\n\n\nB\n"}, 1024, {"A", "B"}},
        FramingCase{"LastLineWithoutFeedDropped", {"A\nB"}, 1024, {"A"}},
        FramingCase{"CarriageReturnKept", {"A\r\n"}, 1024, {"A\r"}},
        FramingCase{"LineLongerThanOneChunk", {kLong + "\n"}, 1 << 20, {kLong}},
        FramingCase{"LineAtTheLimit", {"12345\n"}, 5, {"12345"}},
        FramingCase{
            "OverlongLineReportedOnceThenServing", {"123456\nOK\n"}, 5, {"<overlong>", "OK"}},
        FramingCase{"OverlongAcrossWrites", {"123", "456", "789\nOK\n"}, 5, {"<overlong>", "OK"}},
        FramingCase{"OverlongWithoutFeedAtEndIsDropped", {"A\n123456789"}, 5, {"A"}},
        FramingCase{
            "OverlongBiggerThanChunks", {kLong, kLong, "\nOK\n"}, 1024, {"<overlong>", "OK"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StdioTransport, ReadErrorEndsTheStreamWithTheErrno) {
  // Reading from a directory descriptor fails with EISDIR, and receive must surface that errno
  // through MCPTransportError.
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  Pipe output;
  {
    // The inner scope destroys the transport before the directory descriptor is closed.
    MCPStdioTransport transport(directory, output.writeEnd);
    transport.connect();
    try {
      transport.receive().next();
      FAIL() << "expected a transport error";
    } catch (const MCPTransportError& error) {
      EXPECT_EQ(error.code, EISDIR);
    }
  }
  ::close(directory);
}

TEST(StdioTransport, DisconnectEndsTheStreamAndLaterLinesAreNotDelivered) {
  Pipe input;
  Pipe output;
  MCPStdioTransport transport(input.readEnd, output.writeEnd);
  transport.connect();
  // A second connect must leave the one reader in place.
  transport.connect();  // a second connect changes nothing
  input.write("A\n");
  auto first = transport.receive().next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->data, "A");
  transport.disconnect();
  input.write("B\n");
  // "B\n" is already in the pipe, yet after disconnect the stream has ended and does not deliver
  // it.
  EXPECT_FALSE(transport.receive().next());
}

TEST(StdioTransport, SendWritesTheMessageAndOneLineFeed) {
  Pipe input;
  Pipe output;
  MCPStdioTransport transport(input.readEnd, output.writeEnd);
  transport.send("{\"x\":\"a/b\"}");  // also before connect
  transport.connect();
  transport.send("second");
  // 19 bytes is the 11-byte message plus its line feed and "second" plus its line feed. The slash
  // in a/b is written unescaped.
  EXPECT_EQ(output.readAvailable(19), "{\"x\":\"a/b\"}\nsecond\n");
}

TEST(StdioTransport, SendFailureThrowsTheErrno) {
  Pipe input;
  // A descriptor opened read-only cannot be written to, so send fails with EBADF.
  const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  {
    MCPStdioTransport transport(input.readEnd, readOnly);
    try {
      transport.send("x");
      FAIL() << "expected a transport error";
    } catch (const MCPTransportError& error) {
      EXPECT_EQ(error.code, EBADF);
    }
  }
  ::close(readOnly);
}

// The input pipe stays open, so the reader is blocked in its read when the transport is destroyed.
TEST(StdioTransport, DestructionWhileInputStaysOpenDoesNotHang) {
  Pipe input;
  Pipe output;
  MCPStdioTransport transport(input.readEnd, output.writeEnd);
  transport.connect();
  // Leaving the scope joins the reader, which must be woken out of its wait.
}

}  // namespace
}  // namespace orvane
