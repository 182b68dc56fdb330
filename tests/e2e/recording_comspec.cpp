// A stand-in COMSPEC for the end-to-end tests: appends its argument text to
// the file named by RECORD_FILE, one line a call, and then has the effects
// the program relies on: "copy" copies, an archiver row runs the kit program
// of that name (KIT_DIR) with the row's words, ">nul" silences it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 90;  // the program passes exactly one argument text
  const std::string text = argv[1];
  if (const char* record = std::getenv("RECORD_FILE")) {
    std::ofstream(record, std::ios::app) << text << '\n';
  }
  std::istringstream words_in(text);
  std::vector<std::string> words;
  for (std::string w; words_in >> w;) words.push_back(w);
  if (words.size() < 2 || (words[0] != "/c" && words[0] != "/C")) return 91;
  words.erase(words.begin());
  bool to_null = false;
  std::erase_if(words, [&](const std::string& w) {
    const bool is_nul = w == ">nul" || w == ">NUL";
    to_null = to_null || is_nul;
    return is_nul;
  });
  if (words[0] == "copy") {
    // DOS separators; the tests name their directories in capitals.
    for (std::size_t i = 1; i < words.size(); ++i)
      std::replace(words[i].begin(), words[i].end(), '\\', '/');
    std::error_code ec;
    std::filesystem::copy_file(words.at(1), words.at(2),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? 1 : 0;
  }
  const char* kit = std::getenv("KIT_DIR");
  if (!kit) return 0;  // recording only
  const std::string program = std::string(kit) + "/" + words[0];
  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (to_null) (void)!freopen("/dev/null", "w", stdout);
    execv(program.c_str(), args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
