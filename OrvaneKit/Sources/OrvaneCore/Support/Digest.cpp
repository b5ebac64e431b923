/*
 * Wraps an OpenSSL EVP message-digest context behind Digest, whose context_ is created in the
 * constructor and freed by ContextDeleter. start() initialises the context for algorithm_,
 * update() feeds it bytes, and finish() reads the result and then calls start() again, so one
 * object can hash several messages in turn. A moved-from Digest has no context, which every entry
 * point checks. Any failing EVP call ends in failWith(), which throws DigestError.
 */
#include "OrvaneCore/Support/Digest.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace orvane {

namespace {

[[noreturn]] void failWith(const char* call) {
  // Takes the earliest queued OpenSSL error and clears the rest so they are not reported with a
  // later failure; with no queued error the message names only the call.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  std::string message = std::string(call) + " failed";
  if (code != 0) {
    char detail[256];
    ERR_error_string_n(code, detail, sizeof detail);
    message += ": ";
    message += detail;
  }
  throw DigestError(message);
}

const EVP_MD* evpAlgorithm(DigestAlgorithm algorithm) {
  // Every value other than md5 selects SHA-256.
  const EVP_MD* md = algorithm == DigestAlgorithm::md5 ? EVP_md5() : EVP_sha256();
  if (md == nullptr) failWith(algorithm == DigestAlgorithm::md5 ? "EVP_md5" : "EVP_sha256");
  return md;
}

// The header stores the context as void*, so each EVP call casts it back here.
EVP_MD_CTX* evpContext(void* context) { return static_cast<EVP_MD_CTX*>(context); }

}  // namespace

void Digest::ContextDeleter::operator()(void* context) const noexcept {
  EVP_MD_CTX_free(evpContext(context));
}

Digest::Digest(DigestAlgorithm algorithm) : algorithm_(algorithm) {
  context_.reset(EVP_MD_CTX_new());
  if (!context_) failWith("EVP_MD_CTX_new");
  // Initialised at once, so update() can be called straight after construction.
  start();
}

Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

std::size_t Digest::size(DigestAlgorithm algorithm) {
  return algorithm == DigestAlgorithm::md5 ? 16 : 32;
}

void Digest::start() {
  if (!context_) throw DigestError("digest used after being moved from");
  if (EVP_DigestInit_ex(evpContext(context_.get()), evpAlgorithm(algorithm_), nullptr) != 1) {
    failWith("EVP_DigestInit_ex");
  }
}

void Digest::update(std::span<const std::uint8_t> bytes) {
  if (!context_) throw DigestError("digest used after being moved from");
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(evpContext(context_.get()), bytes.data(), bytes.size()) != 1) {
    failWith("EVP_DigestUpdate");
  }
}

void Digest::update(std::string_view bytes) {
  update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size()));
}

std::vector<std::uint8_t> Digest::finish() {
  if (!context_) throw DigestError("digest used after being moved from");
  unsigned char result[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(evpContext(context_.get()), result, &length) != 1) {
    failWith("EVP_DigestFinal_ex");
  }
  // Holds the result to the fixed 16 or 32 bytes that size() reports.
  if (length != size(algorithm_)) throw DigestError("EVP_DigestFinal_ex gave an unexpected size");
  // Resets for the next message; if this throws, the computed digest is lost with it.
  start();
  return std::vector<std::uint8_t>(result, result + length);
}

std::vector<std::uint8_t> Digest::compute(DigestAlgorithm algorithm,
                                          std::span<const std::uint8_t> bytes) {
  Digest digest(algorithm);
  digest.update(bytes);
  return digest.finish();
}

std::vector<std::uint8_t> Digest::md5(std::span<const std::uint8_t> bytes) {
  return compute(DigestAlgorithm::md5, bytes);
}

std::vector<std::uint8_t> Digest::sha256(std::span<const std::uint8_t> bytes) {
  return compute(DigestAlgorithm::sha256, bytes);
}

std::string Digest::md5Hex(std::span<const std::uint8_t> bytes, HexCase letterCase) {
  return hexString(md5(bytes), letterCase);
}

std::string Digest::sha256Hex(std::span<const std::uint8_t> bytes, HexCase letterCase) {
  return hexString(sha256(bytes), letterCase);
}

}  // namespace orvane
