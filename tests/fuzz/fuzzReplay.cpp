// Runs a fuzz target's entry point over saved inputs, without libFuzzer: the
// seed corpus and the minimised findings replayed on the product's own
// sanitizer build. Arguments are files or folders (every file inside, in
// name order). An input that runs longer than the limit counts as a hang.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {
constexpr unsigned kSecondsPerInput = 20;
const char* gCurrent = "";

void OnAlarm(int) {
  const char msg[] = "fuzz replay: input ran longer than the limit (a hang): ";
  (void)!write(2, msg, sizeof msg - 1);
  (void)!write(2, gCurrent, std::strlen(gCurrent));
  (void)!write(2, "\n", 1);
  _exit(3);
}
}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      std::vector<std::string> inside;
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.') inside.push_back(e.path().string());
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else if (std::filesystem::is_regular_file(p)) {
      files.push_back(p.string());
    } else {
      std::fprintf(stderr, "fuzz replay: no such input: %s\n", argv[i]);
      return 2;
    }
  }
  std::signal(SIGALRM, OnAlarm);
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replay %s (%zu bytes)\n", f.c_str(), bytes.size());
    gCurrent = f.c_str();
    alarm(kSecondsPerInput);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    alarm(0);
  }
  std::fprintf(stderr, "fuzz replay: %zu inputs, no finding\n", files.size());
  return 0;
}
