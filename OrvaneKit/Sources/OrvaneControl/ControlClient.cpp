#include "OrvaneControl/ControlClient.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"

namespace orvane {

namespace {

constexpr std::chrono::milliseconds kWriteTimeout{2000};

timeval toTimeval(std::chrono::microseconds value) {
  if (value.count() < 0) value = std::chrono::microseconds::zero();
  timeval result{};
  result.tv_sec = static_cast<time_t>(value.count() / 1000000);
  result.tv_usec = static_cast<suseconds_t>(value.count() % 1000000);
  return result;
}

// Linux answers ECONNREFUSED also when the path is no socket at all; only the
// file's type tells the two apart.
bool existsAndIsNotSocket(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISSOCK(status.st_mode);
}

}  // namespace

ControlClient::ControlClient(const std::string& path, Timeout timeout,
                             std::optional<std::string> client, UnixSocket::PeerCheck peerCheck)
    : timeout_(timeout), client_(std::move(client)) {
  if (!UnixSocket::pathFits(path)) throw ControlClientError::pathTooLong(path);
  // An empty path, or one with a zero byte, names no file.
  auto address = UnixSocket::address(path);
  if (!address) throw ControlClientError::unavailable();

  try {
    fd_ = UnixSocket::openStreamSocket();
  } catch (const UnixSocket::SystemError& error) {
    throw ControlClientError::system(error.operation, error.code);
  }

  // A listener whose queue is full makes connect wait; the send time-out
  // bounds that wait (EAGAIN), and a live server is never taken for a stale one.
  if (timeout_) {
    timeval limit = toTimeval(*timeout_);
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  }
  int result;
  do {
    result =
        ::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    int code = errno;
    fd_.reset();
    switch (code) {
      case ENOENT:
        throw ControlClientError::unavailable();
      case ECONNREFUSED:
        if (existsAndIsNotSocket(path)) throw ControlClientError::notASocket(path);
        throw ControlClientError::unavailable();
      case ENOTSOCK:
        throw ControlClientError::notASocket(path);
      case EAGAIN:
        throw ControlClientError::timeout();
      default:
        throw ControlClientError::system("connect", code);
    }
  }
  // Only a server of this user is talked to: another user's process at our
  // socket path would see every request and could answer anything.
  if (!UnixSocket::peerAllowed(fd_.get(), peerCheck)) {
    fd_.reset();
    throw ControlClientError::system("connect", EACCES);
  }
  // Reads and writes wait with poll, so that each wait has its time-out and
  // a read also wakes on a stop request.
  int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
}

std::int64_t ControlClient::send(ControlMethod method, std::optional<ControlParams> params) {
  const std::int64_t id = nextID_++;
  const std::string line =
      ControlCoding::encode(ControlRequest(id, method, std::move(params), client_));
  if (!UnixSocket::writeAll(fd_.get(), line, kWriteTimeout)) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) throw ControlClientError::timeout();
    // A server that turns a client away answers before it closes, maybe
    // before the request was written: that answer is read next, as the
    // request's.
    if (!takeWaitingLines()) throw ControlClientError::disconnected();
  }
  return id;
}

bool ControlClient::takeWaitingLines() {
  for (;;) {
    char chunk[UnixSocket::readChunkSize];
    const ssize_t count = ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return !lines_.empty();
    auto output = buffer_.append(std::string_view(chunk, static_cast<std::size_t>(count)));
    if (output.lineTooLong) return false;
    for (auto& line : output.lines) lines_.push_back(std::move(line));
  }
}

void ControlClient::waitReadable(const std::stop_token& stop) {
  checkCancellation(stop);
  std::optional<std::stop_callback<std::function<void()>>> onStop;
  pollfd entries[2] = {{fd_.get(), POLLIN, 0}, {-1, POLLIN, 0}};
  if (stop.stop_possible()) {
    if (!wake_) {
      wake_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
      if (!wake_) throw ControlClientError::system("read", errno);
    }
    std::uint64_t drained;
    while (::read(wake_.get(), &drained, sizeof drained) > 0) {
    }
    const int wakeFd = wake_.get();
    onStop.emplace(stop, std::function<void()>([wakeFd] {
                     std::uint64_t one = 1;
                     [[maybe_unused]] auto ignored = ::write(wakeFd, &one, sizeof one);
                   }));
    entries[1].fd = wakeFd;
  }
  timespec limit{};
  if (timeout_) {
    auto micros = timeout_->count() < 0 ? 0 : timeout_->count();
    limit.tv_sec = static_cast<time_t>(micros / 1000000);
    limit.tv_nsec = static_cast<long>((micros % 1000000) * 1000);
  }
  for (;;) {
    int ready = ::ppoll(entries, 2, timeout_ ? &limit : nullptr, nullptr);
    if (ready < 0 && errno == EINTR) continue;  // the limit restarts; still one wait's worth
    if (ready < 0) throw ControlClientError::system("read", errno);
    checkCancellation(stop);
    if (ready == 0) throw ControlClientError::timeout();
    return;
  }
}

ControlResponse ControlClient::readResponse(std::stop_token stop) {
  while (lines_.empty()) {
    char chunk[UnixSocket::readChunkSize];
    ssize_t count = ::recv(fd_.get(), chunk, sizeof chunk, 0);
    if (count > 0) {
      auto output = buffer_.append(std::string_view(chunk, static_cast<std::size_t>(count)));
      if (output.lineTooLong) throw ControlClientError::malformedResponse();
      for (auto& line : output.lines) lines_.push_back(std::move(line));
    } else if (count == 0) {
      throw ControlClientError::disconnected();
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitReadable(stop);
    } else if (errno == ECONNRESET) {
      // The server closed with our request still unread, as it does with a
      // peer beyond its connection bound: a close before the answer like any other.
      throw ControlClientError::disconnected();
    } else {
      throw ControlClientError::system("read", errno);
    }
  }
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  try {
    return ControlCoding::decode<ControlResponse>(line);
  } catch (const ControlCodingError&) {
    throw ControlClientError::malformedResponse();
  }
}

ControlResponse ControlClient::request(ControlMethod method, std::optional<ControlParams> params,
                                       std::stop_token stop) {
  const std::int64_t id = send(method, std::move(params));
  for (;;) {
    ControlResponse response = readResponse(stop);
    if (response.id == id || (response.id == 0 && !response.ok)) return response;
  }
}

}  // namespace orvane
