/*
 * Implements the firmware catalog client over libcurl. releases() fetches the catalog body through
 * fetch() and decodes it with decodeReleases(), which keeps only entries whose address
 * usableDownloadURL() accepts, the first per name. download() looks for the file that
 * cacheFileName() names through readCache() and accepts it only when its MD5 matches; otherwise it
 * fetches the package, checks it and stores it through writeCache(). fetch() drives one easy
 * handle on a multi handle so that a stop request can interrupt the wait, and caps every body at a
 * limit taken from the Session. libcurl's global initialisation runs once per process, before any
 * handle is made.
 */
#include "OrvaneAdapters/Firmware/OrvaneFirmwareCatalog.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/Hex.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

namespace {

// An MD5 digest as text: 32 hexadecimal digits.
bool isDigest(std::string_view text) {
  // Exactly 32 characters, each a hex digit. The constructor also passes this function as the
  // predicate of removeAbandonedTemporaries.
  return text.size() == 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c).has_value(); });
}

void initialiseCurl() {
  static std::once_flag once;
  // call_once runs this once per process; if curl_global_init fails, the exception leaves the flag
  // unset, so the next call tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("libcurl could not be initialised");
  });
}

// Letters, digits, dot and dash for names, colon for a port, brackets for an IPv6 literal.
// Anything else, such as '/', '@' or '?', would change the meaning of the catalog URL built from
// the host.
bool isHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == ':' || c == '[' || c == ']';
}

// CURL and CURLM are both void, so each handle kind has its own deleter.
struct EasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};
struct URLDeleter {
  void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};

// The body of one transfer, bounded.
struct Transfer {
  std::vector<std::uint8_t> body;
  std::size_t limit = 0;
  bool tooLarge = false;
  // Points at fetch()'s parameter, so a Transfer must not outlive that call.
  const std::stop_token* stop = nullptr;
};

// Write callback: returning fewer bytes than offered makes libcurl abort with a write error, which
// fetch() then reads through the stop token or tooLarge.
std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;  // libcurl guarantees size == 1
  if (transfer.stop->stop_requested()) return 0;
  // Compared as limit minus the bytes held, which cannot underflow because the body never exceeds
  // the limit. For example, with limit 100 and 90 bytes held, a 20-byte chunk is refused whole and
  // the body stays at 90.
  if (length > transfer.limit - transfer.body.size()) {
    transfer.tooLarge = true;
    return 0;
  }
  transfer.body.insert(transfer.body.end(), data, data + length);
  return length;
}

// Progress callback: a non-zero result aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which
// fetch() reports as cancellation. It is also called while connecting, before any body arrives.
int transferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  return transfer.stop->stop_requested() ? 1 : 0;
}

std::string tooLargeText(std::size_t limit) {
  char text[96];
  // The message carries the limit in bytes; snprintf cuts it to fit the 96-byte buffer.
  std::snprintf(text, sizeof text, "服务器响应超过 %zu 字节上限", limit);
  return text;
}

template <class Option, class Value>
void set(CURL* handle, Option option, Value value) {
  if (CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK)
    throw OrvaneError::network(curl_easy_strerror(code));
}

}  // namespace

OrvaneFirmwareCatalog::OrvaneFirmwareCatalog(Session session, std::filesystem::path cacheDirectory,
                                             Diagnostics diagnostics)
    : session_(std::move(session)),
      cacheDirectory_(std::move(cacheDirectory)),
      diagnostics_(std::move(diagnostics)) {
  const auto& host = session_.catalogHost;
  // A leading '.', '-' or ':' is refused; for example ":443" would leave the URL with no host.
  if (host.empty() || host.front() == '.' || host.front() == '-' || host.front() == ':')
    throw std::invalid_argument("the catalog host is not set");
  for (char c : host) {
    if (!isHostCharacter(c)) throw std::invalid_argument("the catalog host is not a host name");
  }
  catalogURL_ = "https://" + host + kCatalogPath + "?" + kCatalogQuery;
  // Packages are cached under their MD5 (a release without one is never
  // cached: its download fails the check).
  removeAbandonedTemporaries(cacheDirectory_, isDigest);
  // Done here so that a libcurl that cannot start fails at construction, not at the first request.
  initialiseCurl();
}

std::vector<FirmwareRelease> OrvaneFirmwareCatalog::releases(std::stop_token stop) {
  // Read once so that the fetch and the decode are traced under the same origin.
  const auto origin = currentDiagnosticOriginOrBackground();
  auto body = diagnostics_.trace(DiagnosticOperation::catalogFetch, origin, [&] {
    return fetch(catalogURL_, session_.maxCatalogBytes, stop);
  });
  return diagnostics_.trace(DiagnosticOperation::catalogDecode, origin,
                            DiagnosticMetrics{.bytes = body.size()},
                            [&] { return decodeReleases(body); });
}

std::vector<FirmwareRelease> OrvaneFirmwareCatalog::decodeReleases(
    std::span<const std::uint8_t> body) {
  // Every field is read into plain members first, so one missing or mistyped field makes the whole
  // reply unreadable before any filtering happens.
  struct Entry {
    std::string desc;
    int deviceIndex;
    std::string downloadURL;
    std::string hashCode;
    std::string versionCode;
    std::string versionName;
    bool isForced;
  };
  std::int64_t code = 0;
  std::vector<Entry> entries;
  // Only JsonDecodingError is translated here. The service code is checked after the loop, so a
  // reply with a nonzero code still needs a well-formed data array, or it is reported as
  // unreadable.
  try {
    const Json reply =
        parseJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    code = json::read<std::int64_t>(reply, "code");
    const auto data = json::read<std::vector<Json>>(reply, "data");
    entries.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      const std::string path = "$.data[" + std::to_string(i) + "]";
      const Json& entry = data[i];
      // IsForced is the only optional field; when absent it is false.
      entries.push_back(Entry{json::read<std::string>(entry, "Desc", path),
                              json::read<int>(entry, "DeviceIndex", path),
                              json::read<std::string>(entry, "DownloadURL", path),
                              json::read<std::string>(entry, "HashCode", path),
                              json::read<std::string>(entry, "VersionCode", path),
                              json::read<std::string>(entry, "VersionName", path),
                              json::readOptional<bool>(entry, "IsForced", path).value_or(false)});
    }
  } catch (const JsonDecodingError&) {
    throw OrvaneError::network(kUnreadableCatalogText);
  }
  // For example, code 5 gives kCatalogCodeText followed by "5".
  if (code != 0) throw OrvaneError::network(kCatalogCodeText + std::to_string(code));

  std::vector<FirmwareRelease> releases;
  std::set<std::string> seen;
  for (auto& entry : entries) {
    auto url = usableDownloadURL(entry.downloadURL);
    // An unusable entry does not claim its name: a later one with the same
    // name and a usable address is returned.
    if (!url) continue;
    // Desc is compared exactly, and the first usable entry in reply order wins; a later usable
    // entry with the same name is skipped.
    if (!seen.insert(entry.desc).second) continue;
    // The release keeps the rewritten https address, not the catalog's text.
    releases.emplace_back(std::move(entry.desc), entry.deviceIndex, std::move(entry.versionCode),
                          std::move(entry.versionName), std::move(*url), std::move(entry.hashCode),
                          entry.isForced);
  }
  return releases;
}

// Checks run from cheap text rules to a full libcurl parse. The result is the text libcurl
// accepted, not libcurl's normalised form.
std::optional<std::string> OrvaneFirmwareCatalog::usableDownloadURL(std::string_view address) {
  // Blanks, control characters and raw non-ASCII bytes make no URL.
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
  }
  const auto colon = address.find(':');
  // colon == 0 refuses an empty scheme, such as ":x".
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const auto scheme = address.substr(0, colon);
  std::string url;
  if (scheme == "http") {
    url = "https" + std::string(address.substr(colon));
  } else if (scheme == "https") {
    url = std::string(address);
  } else {
    return std::nullopt;  // the comparison is case-sensitive, as the service writes it
  }

  // The host is read from the text itself: libcurl forgives "https:///x"
  // and would take "x" for the host.
  std::string_view rest = std::string_view(url).substr(url.find(':') + 1);
  // Two slashes must follow the scheme; "https:h/p" is refused.
  if (!rest.starts_with("//")) return std::nullopt;
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  // User information is dropped at the last '@': "user@h:8080" leaves "h:8080".
  if (auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  if (authority.empty()) return std::nullopt;
  // A bracketed IPv6 host keeps its brackets. Without a closing ']', find gives npos, npos + 1
  // wraps to 0, and the host comes out empty, so the address is refused. An unbracketed host ends
  // at the port colon: ":8080" gives an empty host.
  const auto host = authority.front() == '[' ? authority.substr(0, authority.find(']') + 1)
                                             : authority.substr(0, authority.find(':'));
  if (host.empty()) return std::nullopt;

  // Needed because this static method can run before any catalog has been constructed.
  initialiseCurl();
  std::unique_ptr<CURLU, URLDeleter> parsed(curl_url());
  // A null handle or any address libcurl rejects yields none.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  return url;
}

std::string OrvaneFirmwareCatalog::cacheFileName(const FirmwareRelease& release) {
  const auto& md5 = release.md5();
  if (isDigest(md5)) return md5;

  // A release without a valid digest always fails download()'s MD5 comparison before writeCache,
  // so a name built from the address is never written by download().
  std::string_view path = release.downloadURL();
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.rfind('/');
  if (slash != std::string_view::npos) path = path.substr(slash + 1);
  std::string name;
  // At most 128 characters are kept, which bounds the file name's length.
  for (char c : path.substr(0, 128)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name.push_back(plain ? c : '_');
  }
  if (name.find_first_not_of('.') == std::string::npos) return "package";
  return name;
}

std::vector<std::uint8_t> OrvaneFirmwareCatalog::download(const FirmwareRelease& release,
                                                          std::stop_token stop) {
  const auto origin = currentDiagnosticOriginOrBackground();
  const auto file = cacheDirectory_ / cacheFileName(release);

  std::optional<std::vector<std::uint8_t>> cached;
  try {
    cached =
        diagnostics_.trace(DiagnosticOperation::cacheRead, origin, [&] { return readCache(file); });
  } catch (const OrvaneError&) {
    // Unreadable: downloaded again.
  }
  // A missing, mismatching or unreadable cache file falls through to a fresh download.
  if (cached && md5HexString(*cached) == release.md5()) return std::move(*cached);

  auto bytes = diagnostics_.trace(DiagnosticOperation::firmwareDownload, origin, [&] {
    return fetch(release.downloadURL(), session_.maxPackageBytes, stop);
  });
  // The check comes before the write, so the cache only ever receives bytes that matched.
  if (md5HexString(bytes) != release.md5())
    throw OrvaneError::checksumMismatch(kDownloadMismatchText);

  std::error_code ignored;
  // A failure here is ignored: the write below then fails, and its error is swallowed too.
  std::filesystem::create_directories(cacheDirectory_, ignored);
  try {
    diagnostics_.trace(DiagnosticOperation::cacheWrite, origin,
                       DiagnosticMetrics{.bytes = bytes.size()}, [&] { writeCache(file, bytes); });
  } catch (const OrvaneError&) {
    // The package is good; only the next download misses the cache.
  }
  return bytes;
}

// Uses a multi handle rather than curl_easy_perform so that curl_multi_wakeup can end the wait
// when a stop is requested.
std::vector<std::uint8_t> OrvaneFirmwareCatalog::fetch(const std::string& url, std::size_t limit,
                                                       const std::stop_token& stop) const {
  checkCancellation(stop);
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) throw OrvaneError::network("libcurl could not start a request");

  Transfer transfer;
  transfer.limit = limit;
  transfer.stop = &stop;
  // libcurl fills this on failure. When it stays empty, curl_easy_strerror supplies the text.
  char errorText[CURL_ERROR_SIZE] = {};
  // If curl_slist_append fails, the list is null and the request goes out without this header.
  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, "Accept: application/json, application/octet-stream, */*"));

  CURL* h = easy.get();
  set(h, CURLOPT_URL, url.c_str());
  // Only https, also for every redirect: a redirect to plain http fails.
  set(h, CURLOPT_PROTOCOLS_STR, "https");
  set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(h, CURLOPT_FOLLOWLOCATION, 1L);
  set(h, CURLOPT_MAXREDIRS, 10L);
  set(h, CURLOPT_SSL_VERIFYPEER, 1L);
  set(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (session_.caBundle) set(h, CURLOPT_CAINFO, session_.caBundle->c_str());
  set(h, CURLOPT_USERAGENT, kUserAgent);
  set(h, CURLOPT_HTTPHEADER, headers.get());
  set(h, CURLOPT_NOSIGNAL, 1L);
  set(h, CURLOPT_ERRORBUFFER, errorText);
  // An idle limit, like the platform request time-out: the connection, and
  // then any stretch of a second rate below one byte, may last this long.
  const long timeout = static_cast<long>(session_.timeout.count());
  set(h, CURLOPT_CONNECTTIMEOUT, timeout);
  set(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(h, CURLOPT_LOW_SPEED_TIME, timeout);
  set(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
  set(h, CURLOPT_WRITEFUNCTION, &receiveBody);
  set(h, CURLOPT_WRITEDATA, &transfer);
  set(h, CURLOPT_NOPROGRESS, 0L);
  set(h, CURLOPT_XFERINFOFUNCTION, &transferProgress);
  set(h, CURLOPT_XFERINFODATA, &transfer);

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK)
    throw OrvaneError::network("libcurl could not start a request");
  CURLcode result = CURLE_OK;
  {
    // A stop request wakes the poll at once rather than at the next
    // progress call.
    std::stop_callback wake(stop, [&multi] { curl_multi_wakeup(multi.get()); });
    // Each round performs, stops when nothing is running, honours a stop request, then waits in
    // poll for up to 1000 ms, socket activity or a wakeup.
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        // A multi-level failure has no CURLcode of its own, so it is reported as
        // CURLE_FAILED_INIT.
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int left = 0;
        CURLMsg* message = curl_multi_info_read(multi.get(), &left);
        // With a single easy handle, its one DONE message carries the result. No message counts as
        // a failure.
        result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
        break;
      }
      // Checked before waiting, so a stop that arrived during perform does not wait through up to
      // a second of polling.
      if (stop.stop_requested()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
    }
  }
  // Detached before the handles are freed. multi is declared after easy, so it is cleaned up
  // first.
  curl_multi_remove_handle(multi.get(), h);

  // A stop request wins over every other outcome, including a finished transfer, so a caller that
  // asked to stop never gets a body.
  if (stop.stop_requested() || result == CURLE_ABORTED_BY_CALLBACK) throw CancellationError{};
  // receiveBody refusing a chunk shows up as a write error, so tooLarge is checked before the
  // generic error. CURLE_FILESIZE_EXCEEDED is libcurl's own refusal under MAXFILESIZE.
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    throw OrvaneError::network(tooLargeText(limit));
  if (result != CURLE_OK)
    throw OrvaneError::network(errorText[0] != '\0' ? errorText : curl_easy_strerror(result));
  long status = 0;
  // Redirects are followed, so this is the status of the last response.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // For example, 404 gives "HTTP 404".
  if (status < 200 || status > 299) throw OrvaneError::network("HTTP " + std::to_string(status));
  return std::move(transfer.body);
}

std::optional<std::vector<std::uint8_t>> OrvaneFirmwareCatalog::readCache(
    const std::filesystem::path& file) const {
  // O_NONBLOCK keeps open from blocking when the name is a FIFO; the S_ISREG check below then
  // refuses such a file.
  const FileDescriptor owner(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!owner) {
    // A missing file is a plain miss. Any other failure is a storage error, which download() also
    // treats as a miss.
    if (errno == ENOENT) return std::nullopt;
    throw OrvaneError::storage(fileErrorText(errno));
  }
  const int fd = owner.get();
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw OrvaneError::storage(fileErrorText(errno));
  // Only a regular file of a size a package can have is read.
  if (!S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) > session_.maxPackageBytes)
    return std::nullopt;
  // Sized from fstat, so a file that grew after fstat is read only up to that size; the MD5 check
  // then decides.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw OrvaneError::storage(fileErrorText(errno));
    if (n == 0) break;  // shrank meanwhile: the MD5 check refuses it
    done += static_cast<std::size_t>(n);
  }
  // Keeps only what was read when the file shrank before the end.
  bytes.resize(done);
  return bytes;
}

void OrvaneFirmwareCatalog::writeCache(const std::filesystem::path& file,
                                       std::span<const std::uint8_t> bytes) const {
  // A reader sees the old cache file or the whole new one.
  try {
    AtomicWriteOptions options;
    // A newly made cache file gets mode 0644.
    options.newFileMode = 0644;
    writeFileAtomically(file, bytes, options);
  } catch (const std::system_error& error) {
    // Only std::system_error is mapped to a storage error, which download() swallows; any other
    // exception passes through.
    throw OrvaneError::storage(fileErrorText(error.code().value()));
  }
}

}  // namespace orvane
