/*
 * Creates a unique temporary folder and points the environment variable at it for the object's
 * lifetime. On destruction it restores the earlier value or unsets the variable, then deletes the
 * folder. Lines reads events.txt from that folder one line at a time.
 */
#pragma once
// A fresh folder that QUORVANT_SCREENSHOTS names for the scope, as in the scripted run, and the
// event lines reported into it so far.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

class ScriptEventsFolder {
 public:
  ScriptEventsFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvant-events-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then names the created folder.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    folder_ = pattern;
    // had_ records whether the variable existed, so the destructor either restores old_ or unsets
    // it.
    if (const char* old = std::getenv(kVariable)) old_ = old, had_ = true;
    ::setenv(kVariable, folder_.c_str(), 1);
  }
  ~ScriptEventsFolder() {
    if (had_)
      ::setenv(kVariable, old_.c_str(), 1);
    else
      ::unsetenv(kVariable);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
  }
  ScriptEventsFolder(const ScriptEventsFolder&) = delete;
  ScriptEventsFolder& operator=(const ScriptEventsFolder&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ / "events.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  static constexpr const char* kVariable = "QUORVANT_SCREENSHOTS";
  std::filesystem::path folder_;
  std::string old_;
  bool had_ = false;
};

}  // namespace testing_support
