#pragma once

// Message digests (MD5 for firmware packages, SHA-256 for export manifests)
// computed with OpenSSL's EVP interface. Results are raw bytes; hexString()
// (Hex.hpp) or hex() give their text in the case each format asks for.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Support/Hex.hpp"

namespace orvane {

// The digest library failed (no memory, algorithm unavailable). Never caused
// by the data being hashed.
struct DigestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class DigestAlgorithm { md5, sha256 };

// An incremental digest: update() any number of times, then finish(). Throws
// DigestError when an EVP call fails.
class Digest {
 public:
  explicit Digest(DigestAlgorithm algorithm);
  ~Digest();
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  DigestAlgorithm algorithm() const { return algorithm_; }
  // 16 for MD5, 32 for SHA-256.
  static std::size_t size(DigestAlgorithm algorithm);

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);

  // The digest of everything given since construction or the last finish();
  // the object then starts over with no data, ready for the next message.
  std::vector<std::uint8_t> finish();

  // One-shot forms.
  static std::vector<std::uint8_t> compute(DigestAlgorithm algorithm,
                                           std::span<const std::uint8_t> bytes);
  static std::vector<std::uint8_t> md5(std::span<const std::uint8_t> bytes);
  static std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> bytes);
  // Digest text, two digits per byte; lower case unless asked otherwise.
  static std::string md5Hex(std::span<const std::uint8_t> bytes,
                            HexCase letterCase = HexCase::lower);
  static std::string sha256Hex(std::span<const std::uint8_t> bytes,
                               HexCase letterCase = HexCase::lower);

 private:
  struct ContextDeleter {
    void operator()(void* context) const noexcept;
  };
  void start();

  DigestAlgorithm algorithm_;
  std::unique_ptr<void, ContextDeleter> context_;
};

}  // namespace orvane
