/*
 * Ties process-wide state to the life of an object, for tests: a fresh temporary folder that is
 * deleted with its contents, a lowered file-size limit, and an environment variable that is put
 * back afterwards. Each constructor records what it replaces and each destructor restores it. Two
 * objects that change the same limit or variable restore correctly only when destroyed in the
 * reverse order of their creation.
 */
#include "common/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ie::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ietest-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable string and
  // fPath is set only once it has succeeded.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  fPath = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are added to the folder first, so a test that made it read-only does not
  // stop the removal; errors go into ec so the destructor does not throw.
  std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(fPath, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that did not open yields no characters, so a missing file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> EntriesBesides(const std::filesystem::path& dir,
                                        const std::set<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (!known.count(e.path().filename().string())) out.push_back(e.path().filename().string());
  return out;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  if (::getrlimit(RLIMIT_FSIZE, &fOld) != 0) throw std::runtime_error("getrlimit failed");
  // The old handler is saved before the limit changes; with SIGXFSZ ignored, a write past the
  // limit fails instead of ending the process.
  fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = fOld;
  // Only the soft limit is lowered; the hard limit is kept from fOld.
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &fOld);
  std::signal(SIGXFSZ, fOldHandler);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string p = File(name);
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : fName(name) {
  if (const char* old = std::getenv(name)) {
    fHad = true;
    fOld = old;
  }
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (fHad)
    setenv(fName.c_str(), fOld.c_str(), 1);
  else
    unsetenv(fName.c_str());
}

}  // namespace ie::test
