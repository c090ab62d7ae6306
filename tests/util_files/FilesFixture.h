/*
 * Gives each test its own directory tree that stands in for drive D: through PLOTIX_DRIVE_D. SetUp
 * empties and rebuilds the tree and moves into PROG before it starts the path unit, and TearDown
 * steps out again before deleting the tree. Read and Write take host paths, so a test can check on
 * disk what the DOS-style calls did.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "support/Run.h"
#include "util/FilesPaths.h"

// A fresh drive D: per test with the program in D:\PROG\, started from there (so that it is
// the current directory), TEMP and TMP unset.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::TestDir("files");
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "PROG");
    setenv("PLOTIX_DRIVE_D", root_.c_str(), 1);
    unsetenv("TEMP");
    unsetenv("TMP");
    unsetenv("TMPDIR");
    platform::ResetHeap(200000);
    std::filesystem::current_path(root_ / "PROG");
    platform::SetProgramPath((root_ / "PROG" / "PLOTIX").string());
    util::OpenFiles = nullptr;
    util::InitFilesPaths();
    platform::IOResult();
  }
  void TearDown() override {
    std::filesystem::current_path(start_);
    std::filesystem::remove_all(root_);
    unsetenv("PLOTIX_DRIVE_D");
    unsetenv("PLOTIX_DRIVE_C");
    platform::IOResult();
  }
  std::string Read(const std::filesystem::path& p) {
    return e2e::Slurp(p);
  }
  void Write(const std::filesystem::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
  }
  // Taken while the fixture object is built, before SetUp changes directory, so it still names the
  // place to go back to.
  std::filesystem::path start_ = std::filesystem::current_path();
  std::filesystem::path root_;
};
