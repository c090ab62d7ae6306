#pragma once
// A fresh spool directory of the network shell for one test, in the test's own directory;
// removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "platform/types/ShortString.h"
#include "support/Run.h"

// Test failures show texts as text.
inline void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}

class SpoolDir {
 public:
  // Several in one test get folders of their own (spool1, spool2, ...).
  SpoolDir() {
    static int made = 0;
    path_ = (e2e::TestDir("spool" + std::to_string(++made)) / "spool").string();
    std::filesystem::create_directories(path_);
  }
  ~SpoolDir() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path_).parent_path(), ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
