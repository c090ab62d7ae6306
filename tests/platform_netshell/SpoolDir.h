#pragma once
// A fresh spool directory for one test, removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/types/ShortString.h"

// Test failures show texts as text.
inline void PrintTo(const ShortString& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}

class SpoolDir {
 public:
  SpoolDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "netshell.XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path_ = tmpl;
  }
  ~SpoolDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
