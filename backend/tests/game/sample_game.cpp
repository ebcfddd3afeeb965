// A stand-in for the game in the process tests, copied into a test install folder as
// Quorvalix.exe. It notes where and with which render-offload setting it runs in runs.txt of its
// working folder, then lives for the milliseconds written in lifetime-ms there (30 s without it,
// so a test that fails to stop it leaves nothing behind for long).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main() {
  const char* prime = std::getenv("DRI_PRIME");
  const std::string line =
      std::filesystem::current_path().string() + "\t" + (prime ? prime : "-") + "\n";
  {
    std::ofstream runs("runs.txt", std::ios::app);
    runs << line << std::flush;
  }
  long lifetime = 30000;
  std::ifstream("lifetime-ms") >> lifetime;
  std::this_thread::sleep_for(std::chrono::milliseconds(lifetime));
  return 0;
}
