/*
 * Tests OrvaneFirmwareCatalog in two groups. Static decoding of catalog replies and cache file
 * names runs with no network. Fetching and downloading run end to end against one HttpsTestServer
 * that the whole suite shares. Helpers build JSON replies from entry strings, and deterministic
 * package bytes whose digest comes from md5HexString. Each test gets a fresh cache directory under
 * the server root, so a package cached by one test never serves another. RecordingDiagnostics
 * captures which operations began and finished, and in what order.
 */
#include "OrvaneAdapters/Firmware/OrvaneFirmwareCatalog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <variant>

#include "Firmware/HttpsTestServer.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCoreTests/Support/RecordingDiagnostics.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

using namespace orvane;
using orvane::testing::HttpsTestServer;
using orvane::testing::RecordingDiagnostics;
using orvane::testing::thrownError;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies each character as one byte, with no terminator added.
Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Byte i is (i*31 + seed) mod 256; seed 1 gives 1, 32, 63, ..., so different seeds give different
// contents and digests at the same length.
Bytes package(std::size_t length, std::uint8_t seed) {
  Bytes out(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return out;
}

// Device index and versions are fixed; only address, digest and name vary, as these are what the
// tests change.
FirmwareRelease release(std::string url, std::string md5, std::string name = "OV75_0117") {
  return FirmwareRelease(std::move(name), 1, "0117", "0.1.1.7", std::move(url), std::move(md5),
                         false);
}

// One entry in the catalog's JSON shape with DeviceIndex 2 and a lower-case HashCode; extra is
// spliced in before the closing brace, so it must begin with a comma.
std::string entry(std::string_view desc, std::string_view url, std::string_view extra = "") {
  return std::string(R"({"Desc":")") + std::string(desc) + R"(","DeviceIndex":2,"DownloadURL":")" +
         std::string(url) +
         R"(","HashCode":"abcdef0123456789abcdef0123456789","VersionCode":"0117",)" +
         R"("VersionName":"0.1.1.7")" + std::string(extra) + "}";
}

// Entries are joined with commas inside data, so reply({}) gives an empty array; code defaults to
// 0, the value the decoder accepts.
std::string reply(const std::vector<std::string>& entries, int code = 0) {
  std::string data;
  for (const auto& e : entries) data += (data.empty() ? "" : ",") + e;
  return R"({"code":)" + std::to_string(code) + R"(,"msg":"ok","data":[)" + data + "]}";
}

class OrvaneFirmwareCatalogTest : public ::testing::Test {
 protected:
  // The server is started once per suite because it spawns python and openssl; the proxy variables
  // are unset so the client reaches the loopback server directly.
  static void SetUpTestSuite() {
    // The loopback server must be reached directly, whatever the environment says.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(name);
    server_ = std::make_unique<HttpsTestServer>();
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    // counter_ numbers the directories cache-1, cache-2 and so on, and none is created here, so
    // each test starts with a cache directory that does not exist yet.
    cacheDirectory_ = server_->root() / ("cache-" + std::to_string(++counter_));
  }

  // Points the client at the local server and trusts only that server's self-signed certificate,
  // with a 30-second timeout.
  OrvaneFirmwareCatalog::Session session() const {
    OrvaneFirmwareCatalog::Session session;
    session.catalogHost = server_->host();
    session.caBundle = server_->certificate();
    session.timeout = std::chrono::seconds(30);
    return session;
  }

  OrvaneFirmwareCatalog client(Diagnostics diagnostics = Diagnostics::disabled()) const {
    return OrvaneFirmwareCatalog(session(), cacheDirectory_, std::move(diagnostics));
  }

  static std::unique_ptr<HttpsTestServer> server_;
  static inline int counter_ = 0;
  std::filesystem::path cacheDirectory_;
};

// Static member defined out of class; it holds the server from SetUpTestSuite until
// TearDownTestSuite.
std::unique_ptr<HttpsTestServer> OrvaneFirmwareCatalogTest::server_;

}  // namespace

// Reply decoding ------------------------------------------------------------

TEST(OrvaneFirmwareCatalogDecoding, TurnsEntriesIntoReleases) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::pair<std::string, std::string>> releases;  // name, address
  };
  // Expected lists keep reply order. Only http and https addresses with a usable host survive, and
  // http is rewritten to https. The scheme match is case-sensitive, so HTTP is dropped, as are
  // addresses with spaces, an empty host or an unclosed bracket. A repeated name keeps its first
  // usable entry.
  const std::vector<Case> cases = {
      {"empty data", reply({}), {}},
      {"https kept",
       reply({entry("A_1", "https://h.example/d/a.exe")}),
       {{"A_1", "https://h.example/d/a.exe"}}},
      {"user, port and address literal kept",
       reply({entry("A", "https://u@h:1/a"), entry("B", "https://[::1]:8443/b")}),
       {{"A", "https://u@h:1/a"}, {"B", "https://[::1]:8443/b"}}},
      {"http becomes https",
       reply({entry("A_1", "http://h.example:8080/d/a.exe?x=1")}),
       {{"A_1", "https://h.example:8080/d/a.exe?x=1"}}},
      {"other schemes, no scheme, no host dropped",
       reply({entry("A", "ftp://h.example/a.exe"), entry("B", "HTTP://h.example/a.exe"),
              entry("C", "h.example/a.exe"), entry("D", "https:///a.exe"), entry("E", "https://"),
              entry("F", "https://h.example/a b.exe"), entry("G", "file:///etc/passwd"),
              entry("H", ""), entry("J", "https://u@:80/a"), entry("K", "https:h/a"),
              entry("L", "https://[::1/a"), entry("I", "https://h/ok")}),
       {{"I", "https://h/ok"}}},
      {"the first of two names wins",
       reply({entry("A", "https://h/1"), entry("B", "https://h/2"), entry("A", "https://h/3")}),
       {{"A", "https://h/1"}, {"B", "https://h/2"}}},
      {"an unusable first entry does not claim its name",
       reply({entry("A", "ftp://h/1"), entry("A", "https://h/2")}),
       {{"A", "https://h/2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto releases = OrvaneFirmwareCatalog::decodeReleases(bytes(c.body));
    // ASSERT rather than EXPECT, since the loop below indexes both lists by the same position.
    ASSERT_EQ(releases.size(), c.releases.size());
    for (std::size_t i = 0; i < releases.size(); ++i) {
      EXPECT_EQ(releases[i].name(), c.releases[i].first);
      EXPECT_EQ(releases[i].downloadURL(), c.releases[i].second);
    }
  }
}

TEST(OrvaneFirmwareCatalogDecoding, MapsEveryField) {
  auto releases = OrvaneFirmwareCatalog::decodeReleases(
      bytes(reply({entry("A_1", "https://h/a.exe"),
                   entry("B_1", "https://h/b.exe", R"(,"IsForced":true,"Extra":[1,2])")})));
  ASSERT_EQ(releases.size(), 2u);
  // HashCode comes back upper-cased and DeviceIndex 2 lands in the second constructor field.
  // IsForced is false when absent, and unknown keys such as Extra are ignored.
  EXPECT_EQ(releases[0], FirmwareRelease("A_1", 2, "0117", "0.1.1.7", "https://h/a.exe",
                                         "ABCDEF0123456789ABCDEF0123456789", false));
  EXPECT_TRUE(releases[1].isForced());
}

TEST(OrvaneFirmwareCatalogDecoding, RefusesUnreadableReplies) {
  const std::string unreadable = "固件目录格式无法解析";
  struct Case {
    std::string body;
    std::string text;
  };
  // Every shape error throws a network error with the same unreadable text: an empty or non-JSON
  // body, a missing code or data, wrong JSON types, a non-object item, a missing VersionName or an
  // oversized DeviceIndex. Only a well-formed reply with a nonzero code gets a message naming that
  // code.
  const std::vector<Case> cases = {
      {"", unreadable},
      {"<html>", unreadable},
      {R"({"data":[]})", unreadable},
      {R"({"code":0})", unreadable},
      {R"({"code":"0","data":[]})", unreadable},
      {R"({"code":0,"data":{}})", unreadable},
      {R"({"code":0,"data":[1]})", unreadable},
      {reply({R"({"Desc":"A","DeviceIndex":1,"DownloadURL":"https://h/a","HashCode":"00",)"
              R"("VersionCode":"0117"})"}),
       unreadable},  // no VersionName
      {reply({entry("A", "https://h/a", R"(,"IsForced":1)")}), unreadable},
      {R"({"code":0,"data":[{"Desc":"A","DeviceIndex":"2","DownloadURL":"https://h/a",)"
       R"("HashCode":"00","VersionCode":"1","VersionName":"1"}]})",
       unreadable},
      {R"({"code":0,"data":[{"Desc":"A","DeviceIndex":99999999999,"DownloadURL":"https://h/a",)"
       R"("HashCode":"00","VersionCode":"1","VersionName":"1"}]})",
       unreadable},
      {reply({}, 1), "固件目录返回 code 1"},
      {reply({}, -42), "固件目录返回 code -42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(
        thrownError<OrvaneError>([&] { OrvaneFirmwareCatalog::decodeReleases(bytes(c.body)); }),
        OrvaneError::network(c.text));
  }
}

TEST(OrvaneFirmwareCatalogDecoding, CacheFileNamesStayInsideTheCache) {
  struct Case {
    std::string url;
    std::string md5;
    std::string name;
  };
  const std::string md5 = "0123456789ABCDEF0123456789ABCDEF";
  // A valid digest becomes the name. Otherwise the name is the last path segment with query and
  // fragment dropped, each unsafe byte turned into an underscore (three per character of the UTF-8
  // name), and the result cut to 128. Empty, dot-only or missing segments give "package", and a
  // bare host gives the host.
  const std::vector<Case> cases = {
      {"https://h/d/OV75_0117.exe", md5, md5},
      {"https://h/../../etc/passwd", md5, md5},
      {"https://h/d/OV75_0117.exe?x=/../y#z", "not a digest", "OV75_0117.exe"},
      {"https://h/d/..", "", "package"},
      {"https://h/d/.", "", "package"},
      {"https://h/d/...", "", "package"},
      {"https://h/d/", "", "package"},
      {"https://h", "", "h"},
      {"", "", "package"},
      {"https://h/x%2F..%2Fy.exe", "", "x_2F.._2Fy.exe"},
      {"https://h/a\\..\\b", "", "a_.._b"},
      {"https://h/更新.exe", "", "______.exe"},
      {"https://h/" + std::string(300, 'a'), "", std::string(128, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto name = OrvaneFirmwareCatalog::cacheFileName(release(c.url, c.md5));
    EXPECT_EQ(name, c.name);
    // Whatever the address, no slash survives, so the name always stays inside the cache
    // directory.
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
}

TEST(OrvaneFirmwareCatalogDecoding, TheCatalogHostIsASetting) {
  // An empty host, or one with a path, query, user info, fragment, whitespace, a leading dot or a
  // newline, is refused when the catalog is built.
  for (const char* host : {"", "a/b", "h?x", "user@h", "h#f", " h", ".h", "h\n"}) {
    SCOPED_TRACE(host);
    OrvaneFirmwareCatalog::Session session;
    session.catalogHost = host;
    EXPECT_THROW(OrvaneFirmwareCatalog(session, "/tmp", Diagnostics::disabled()),
                 std::invalid_argument);
  }
  OrvaneFirmwareCatalog::Session session;
  session.catalogHost = "drivers.example.com:8443";
  OrvaneFirmwareCatalog catalog(session, "/tmp", Diagnostics::disabled());
  // Only the host and port come from the setting; path and query are fixed.
  EXPECT_EQ(catalog.catalogURL(),
            "https://drivers.example.com:8443/goods_drive/getDriveList?is_formal=1&limit=10000");
}

// Over HTTPS ----------------------------------------------------------------

TEST_F(OrvaneFirmwareCatalogTest, FetchesTheCatalog) {
  // The entry's http address is expected back as https, which also checks the decoding rules over
  // the wire.
  server_->setCatalog(reply({entry("OV75_0117", "http://h.example/OV75_0117.exe")}));
  RecordingDiagnostics recorder;
  auto releases = client(recorder.port()).releases({});
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0].downloadURL(), "https://h.example/OV75_0117.exe");
  auto log = server_->log();
  ASSERT_FALSE(log.empty());
  // The last logged request is the catalog path and query, tab, then the user agent the client
  // sends.
  EXPECT_EQ(log.back(), "/goods_drive/getDriveList?is_formal=1&limit=10000\tWinHTTP Client/1.0");

  // The fetch begins with no byte count, while decode begins with the body length, which here is
  // exactly the length of the reply string.
  std::vector<std::pair<DiagnosticOperation, std::optional<std::uint64_t>>> began;
  for (const auto& event : recorder.events(DiagnosticPhase::began))
    began.emplace_back(event.operation, event.metrics.bytes);
  const std::size_t length = reply({entry("OV75_0117", "http://h.example/OV75_0117.exe")}).size();
  EXPECT_EQ(began, (decltype(began){{DiagnosticOperation::catalogFetch, std::nullopt},
                                    {DiagnosticOperation::catalogDecode, length}}));
}

TEST_F(OrvaneFirmwareCatalogTest, CatalogFailures) {
  struct Case {
    std::string body;
    int status;
    std::string text;
  };
  // A non-200 status wins over a valid body; with status 200, a malformed body and a nonzero code
  // give the same texts as the decoding tests.
  const std::vector<Case> cases = {
      {reply({}), 500, "HTTP 500"},
      {reply({}), 404, "HTTP 404"},
      {"{", 200, "固件目录格式无法解析"},
      {reply({}, 7), 200, "固件目录返回 code 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // setCatalog rewrites files the running server reads on each request, so the cases need no
    // restart.
    server_->setCatalog(c.body, c.status);
    EXPECT_EQ(thrownError<OrvaneError>([&] { client().releases({}); }),
              OrvaneError::network(c.text));
  }
}

TEST_F(OrvaneFirmwareCatalogTest, RefusesAnUntrustedCertificate) {
  server_->setCatalog(reply({}));
  auto settings = session();
  // The stranger certificate is self-signed for the same address but is not the one the server
  // presents, so the request must fail. Only the error's kind and a non-empty text are checked.
  settings.caBundle = server_->strangerCertificate();
  OrvaneFirmwareCatalog untrusting(settings, cacheDirectory_, Diagnostics::disabled());
  auto error = thrownError<OrvaneError>([&] { untrusting.releases({}); });
  ASSERT_TRUE(error.has_value());
  ASSERT_TRUE(error->is<OrvaneError::Network>());
  EXPECT_FALSE(error->as<OrvaneError::Network>()->text.empty());
}

TEST_F(OrvaneFirmwareCatalogTest, DownloadsChecksAndCachesAPackage) {
  const auto bytes = package(5000, 1);
  server_->putFile("a.exe", bytes);
  const auto r = release(server_->url("/files/a.exe"), md5HexString(bytes));
  RecordingDiagnostics recorder;
  auto catalog = client(recorder.port());

  // The request log is shared by the whole suite, so requests are counted relative to this point.
  const auto requestsBefore = server_->log().size();
  EXPECT_EQ(catalog.download(r, {}), bytes);
  EXPECT_EQ(server_->log().size(), requestsBefore + 1);
  // The cached file is named by the digest, as cacheFileName gives for a valid one.
  const auto file = cacheDirectory_ / md5HexString(bytes);
  EXPECT_EQ(orvane::testing::readBytes(file), bytes);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cacheDirectory_),
                          std::filesystem::directory_iterator()),
            1);

  // Served from the cache, without a request.
  EXPECT_EQ(catalog.download(r, {}), bytes);
  EXPECT_EQ(server_->log().size(), requestsBefore + 1);

  std::vector<DiagnosticOperation> finished;
  for (const auto& event : recorder.events(DiagnosticPhase::finished))
    finished.push_back(event.operation);
  // The first download finishes cacheRead (a miss), firmwareDownload and cacheWrite; the second
  // finishes only a cacheRead.
  EXPECT_EQ(finished, (std::vector<DiagnosticOperation>{
                          DiagnosticOperation::cacheRead, DiagnosticOperation::firmwareDownload,
                          DiagnosticOperation::cacheWrite, DiagnosticOperation::cacheRead}));
}

TEST_F(OrvaneFirmwareCatalogTest, ReplacesAStaleCacheFile) {
  const auto bytes = package(3000, 2);
  server_->putFile("b.exe", bytes);
  const auto r = release(server_->url("/files/b.exe"), md5HexString(bytes));
  std::filesystem::create_directories(cacheDirectory_);
  // A file under the digest name with the wrong content is not served: the package is downloaded
  // again and the file overwritten.
  std::ofstream(cacheDirectory_ / md5HexString(bytes)) << "stale";
  const auto requestsBefore = server_->log().size();
  EXPECT_EQ(client().download(r, {}), bytes);
  EXPECT_EQ(server_->log().size(), requestsBefore + 1);
  EXPECT_EQ(orvane::testing::readBytes(cacheDirectory_ / md5HexString(bytes)), bytes);
}

TEST_F(OrvaneFirmwareCatalogTest, DownloadOutcomes) {
  const auto bytes = package(2000, 3);
  server_->putFile("c.exe", bytes);
  const auto md5 = md5HexString(bytes);
  std::string lowerMD5 = md5;
  for (auto& ch : lowerMD5) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Delivered expects the bytes and a cache file. AnyNetworkError expects a network error whose
  // text does not start with "HTTP ", so not a status error. An OrvaneError must match exactly.
  struct Delivered {};
  struct AnyNetworkError {};
  struct Case {
    const char* what;
    std::string path;
    std::string md5;
    std::optional<std::size_t> limit;
    std::variant<Delivered, AnyNetworkError, OrvaneError> expected;
  };
  // limit sets maxPackageBytes: 1999 refuses the 2000-byte sized body, and 1000 refuses the
  // unsized one. An unsized body of exactly 2000 passes, so a body equal to the limit is accepted.
  const std::vector<Case> cases = {
      {"digest in lower case", "/files/c.exe", lowerMD5, {}, Delivered{}},
      {"digest mismatch",
       "/files/c.exe",
       md5HexString(package(2000, 4)),
       {},
       OrvaneError::checksumMismatch("下载文件 MD5 与目录不一致")},
      {"status", "/status/404", md5, {}, OrvaneError::network("HTTP 404")},
      {"server error", "/status/503", md5, {}, OrvaneError::network("HTTP 503")},
      {"redirect to https followed", "/redirect/files/c.exe", md5, {}, Delivered{}},
      {"redirect to http refused", "/redirect-http/files/c.exe", md5, {}, AnyNetworkError{}},
      {"too large", "/files/c.exe", md5, 1999,
       OrvaneError::network("服务器响应超过 1999 字节上限")},
      {"too large without a length", "/unsized/c.exe", md5, 1000,
       OrvaneError::network("服务器响应超过 1000 字节上限")},
      {"exactly the limit without a length", "/unsized/c.exe", md5, 2000, Delivered{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = session();
    if (c.limit) settings.maxPackageBytes = *c.limit;
    OrvaneFirmwareCatalog catalog(settings, cacheDirectory_, Diagnostics::disabled());
    std::optional<Bytes> result;
    auto error = thrownError<OrvaneError>(
        [&] { result = catalog.download(release(server_->url(c.path), c.md5), {}); });
    if (std::holds_alternative<Delivered>(c.expected)) {
      EXPECT_FALSE(error.has_value()) << error->what();
      EXPECT_EQ(result, bytes);
      EXPECT_TRUE(std::filesystem::exists(cacheDirectory_ / md5));
    } else {
      if (auto* expected = std::get_if<OrvaneError>(&c.expected)) {
        EXPECT_EQ(error, *expected);
      } else {
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->is<OrvaneError::Network>()) << error->what();
        EXPECT_NE(error->as<OrvaneError::Network>()->text.rfind("HTTP ", 0), 0u);
      }
      // No failure creates the cache directory at all, so nothing partial is left behind.
      EXPECT_FALSE(std::filesystem::exists(cacheDirectory_));
    }
    // Removed after each case so that the next case's existence checks start from nothing.
    std::filesystem::remove_all(cacheDirectory_);
  }
}

TEST_F(OrvaneFirmwareCatalogTest, AnUnwritableCacheDoesNotFailTheDownload) {
  const auto bytes = package(1000, 5);
  server_->putFile("d.exe", bytes);
  // A regular file where the cache's parent should be makes the directory impossible to create,
  // yet the download still returns the bytes.
  std::ofstream(server_->root() / "not-a-folder") << "x";
  OrvaneFirmwareCatalog catalog(session(), server_->root() / "not-a-folder" / "cache",
                                Diagnostics::disabled());
  EXPECT_EQ(catalog.download(release(server_->url("/files/d.exe"), md5HexString(bytes)), {}),
            bytes);
}

TEST_F(OrvaneFirmwareCatalogTest, CancellationStopsARequestBeforeAndDuringTheTransfer) {
  auto catalog = client();
  const auto requestsBefore = server_->log().size();
  std::stop_source cancelled;
  cancelled.request_stop();
  // A token stopped before the call throws without any request reaching the server.
  EXPECT_THROW(catalog.releases(cancelled.get_token()), CancellationError);
  EXPECT_EQ(server_->log().size(), requestsBefore);

  // Removes any marker left by an earlier /stall request, so the wait below only sees this one's.
  std::filesystem::remove(server_->root() / "stalled");
  std::stop_source stop;
  auto outcome = std::async(std::launch::async, [&] {
    // The server sends 1000 of the 1000000 announced bytes and then sleeps for 60 seconds. Only
    // cancellation can end this download early, and its digest is never checked.
    catalog.download(release(server_->url("/stall"), std::string(32, 'A')), stop.get_token());
  });
  // Until the server has sent part of the body and holds back the rest (or
  // the download ended some other way, which the check below reports).
  ASSERT_TRUE(orvane::testing::eventually([&] {
    return std::filesystem::exists(server_->root() / "stalled") ||
           outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  // Stopping mid-body must make download throw CancellationError and leave no cache file under the
  // release's digest.
  stop.request_stop();
  EXPECT_THROW(outcome.get(), CancellationError);
  EXPECT_FALSE(std::filesystem::exists(cacheDirectory_ / std::string(32, 'A')));
}
