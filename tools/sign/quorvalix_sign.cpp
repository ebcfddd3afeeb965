// Maintainer tool for the launcher's update signatures (Ed25519, libsodium).
//
//   quorvalix-sign keygen <secret-file> <public-file>
//       Makes a key pair. The public file holds the 44-character Base64 text that release builds
//       take as QUORVALIX_UPDATE_PUBLIC_KEY; the secret file (mode 0600) must never be committed.
//       Existing files are never overwritten.
//   quorvalix-sign sign <secret-file> <file>
//       Writes <file>.sig: the Base64 text of the detached signature of the whole file.
//
// One source file on purpose: CMake also compiles and runs it at configure time to give
// development builds a key pair of their own.
#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string base64(const unsigned char* bytes, std::size_t length) {
  std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

std::vector<unsigned char> fromBase64(const std::string& text, const fs::path& origin) {
  std::vector<unsigned char> bytes(text.size());
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), "\r\n", &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error(origin.string() + ": not Base64 text");
  }
  bytes.resize(length);
  return bytes;
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return bytes.str();
}

// Creates `path`, never replacing a file, with `permissions` set before anything is written.
void writeNew(const fs::path& path, const std::string& text, fs::perms permissions) {
  std::FILE* file = std::fopen(path.string().c_str(), "wbx");
  if (!file) throw std::runtime_error("cannot create " + path.string() + " (does it exist?)");
  std::error_code ec;
  fs::permissions(path, permissions, ec);
  const bool written = !ec && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    fs::remove(path, ec);
    throw std::runtime_error("cannot write " + path.string());
  }
}

void keygen(const fs::path& secretFile, const fs::path& publicFile) {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(publicKey, secretKey);
  writeNew(secretFile, base64(secretKey, sizeof secretKey) + "\n",
           fs::perms::owner_read | fs::perms::owner_write);
  sodium_memzero(secretKey, sizeof secretKey);
  writeNew(publicFile, base64(publicKey, sizeof publicKey) + "\n", fs::perms(0644));
}

void sign(const fs::path& secretFile, const fs::path& file) {
  std::vector<unsigned char> secretKey = fromBase64(readAll(secretFile), secretFile);
  if (secretKey.size() != crypto_sign_SECRETKEYBYTES) {
    throw std::runtime_error(secretFile.string() + ": not a secret key");
  }
  const std::string bytes = readAll(file);
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), secretKey.data());
  sodium_memzero(secretKey.data(), secretKey.size());
  const fs::path sigFile = file.string() + ".sig";
  std::ofstream out(sigFile, std::ios::binary | std::ios::trunc);
  out << base64(signature, sizeof signature) << '\n';
  if (!out.flush()) throw std::runtime_error("cannot write " + sigFile.string());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 3 || (args[0] != "keygen" && args[0] != "sign")) {
    std::cerr << "usage: quorvalix-sign keygen <secret-file> <public-file>\n"
                 "       quorvalix-sign sign <secret-file> <file>\n";
    return 2;
  }
  try {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
    if (args[0] == "keygen") {
      keygen(args[1], args[2]);
    } else {
      sign(args[1], args[2]);
    }
  } catch (const std::exception& e) {
    std::cerr << "quorvalix-sign: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
