// PIN hashing through OpenSSL's SHA-256.
#include "modules/users/pin.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>

#include "core/time.h"

namespace varno::users {

namespace {

// Builds the stored form of a PIN and checks a typed PIN against it, with this prefix telling the
// salted form from the legacy one. A legacy hash is plain hex, so it cannot begin with "s".
constexpr std::string_view kSaltedPrefix = "s1:";

// Parts are hashed back to back, so {"u1", ":", "42"} gives the digest of "u1:42"; callers supply
// any separator.
std::string sha256_hex(std::initializer_list<std::string_view> parts) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  for (auto p : parts) ok = ok && EVP_DigestUpdate(ctx.get(), p.data(), p.size()) == 1;
  ok = ok && EVP_DigestFinal_ex(ctx.get(), digest, &len) == 1;
  // A failed step skips the later ones through `ok`, and throwing keeps an incomplete digest from
  // being stored or compared.
  if (!ok) throw std::runtime_error("SHA-256 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace

std::string hash_pin(std::string_view user_id, std::string_view pin) {
  return std::string(kSaltedPrefix) + sha256_hex({user_id, ":", pin});
}

PinCheck verify_pin(std::string_view user_id, std::string_view pin, std::string_view stored_hash) {
  if (stored_hash.substr(0, kSaltedPrefix.size()) == kSaltedPrefix)
    return {hash_pin(user_id, pin) == stored_hash, false};
  bool matched = sha256_hex({pin}) == stored_hash;
  // An upgrade needs the right PIN to hash again, so it is asked for only on a match.
  return {matched, matched};
}

std::int64_t unix_now_secs() { return std::max<std::int64_t>(0, timeutil::unix_now()); }

bool is_valid_new_pin(std::string_view pin) {
  // all_of is true for an empty range, hence the separate empty check. "007" passes and stays
  // distinct from "7".
  return !pin.empty() && pin.size() <= 6 &&
         std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace varno::users
