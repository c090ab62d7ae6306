#pragma once
// Help file images for the tests, laid out byte by byte from the file format: "$", the
// signature, the version, the topic count, the index of 44-byte entries at 256, the text;
// and the modules under the help reader, started afresh for each test in a directory of its
// own: heap, files and paths, exit chain, extended memory and the memory manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "errors/Errors.h"
#include "errors/ExitChain.h"
#include "help/HelpFile.h"
#include "help/HelpLoader.h"
#include "memory/VMM.h"
#include "memory/Xms.h"
#include "platform/dos/Dos.h"
#include "platform/heap/Heap.h"
#include "platform/runtime/Runtime.h"
#include "platform/types/Cp866.h"
#include "platform/types/Real.h"
#include "platform/xms/XmsDriver.h"
#include "support/Machine.h"
#include "util/FilesPaths.h"
#include "util/LinkList.h"

namespace helptest {

struct TopicDef {
  std::int32_t number;
  std::string name;  // UTF-8
  std::string text;  // UTF-8, line ends written out as \r\n
};

inline void PutLong(std::string& s, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    s[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

inline std::string MakeImage(const std::vector<TopicDef>& topics, double version = 3.1) {
  std::string head(256, '\0');
  head[0] = '$';
  std::memcpy(&head[1], "ZUL Help!", 9);
  auto v = Real(version).Bytes();
  for (int i = 0; i < 6; ++i)
    head[10 + i] = static_cast<char>(v[i]);
  PutLong(head, 16, static_cast<std::int32_t>(topics.size()));
  std::string index, text;
  for (const TopicDef& t : topics) {
    std::string body = cp866::FromUtf8(t.text);
    std::string name = cp866::FromUtf8(t.name);
    std::string e(44, '\0');
    PutLong(e, 0, t.number);
    PutLong(e, 4, static_cast<std::int32_t>(text.size() + 1));
    PutLong(e, 8, static_cast<std::int32_t>(text.size() + 1 + body.size()));
    e[12] = static_cast<char>(name.size());
    std::memcpy(&e[13], name.data(), name.size());
    index += e;
    text += body;
  }
  return head + index + text;
}

// The help reader on the machine fixture: files and paths, the exit chain, extended memory
// and the memory manager (which does not halt here); the help file's block is given back
// after each test. A test installs its own image.
class HelpEnv : public e2e::MachineTest {
 protected:
  void SetUp() override {
    e2e::MachineOptions machine;
    machine.heap = platform::kDefaultHeapSize;
    machine.xms_kb = 1024;
    machine.input = e2e::MachineInput::kNone;
    machine.program = "plotix";
    machine.modules = {
        {"files", util::InitFilesPaths, util::StopFilesPaths},
        {"exits", errors::InitExitChain, errors::StopExitChain},
        {"xms", memory::XmsInit, memory::StopXms},
        {"vmm",
         [] {
           errors::ErrorLogOn = false;
           memory::HaltOnMemError = false;
           memory::InitVMM();
         },
         memory::StopVMM},
        {"helpfile", nullptr, help::DoneHelpFile},
    };
    StartMachine(machine);
    help::HelpGender = 4;
  }
  void TearDown() override {
    util::ListFree(lines_);
    MachineTest::TearDown();
  }
  void Install(const std::string& image) {
    ASSERT_EQ(help::InstallHelpImage(image.data(), static_cast<std::uint32_t>(image.size())), 0);
  }
  // The lines of a topic, in UTF-8.
  std::vector<std::string> Load(std::int32_t topic, int expect_code = 0) {
    util::ListFree(lines_);
    EXPECT_EQ(help::LoadTopic(topic, lines_), expect_code) << "topic " << topic;
    std::vector<std::string> out;
    for (std::int32_t i = 1; i <= util::ListCount(lines_); ++i)
      out.push_back(util::ListGetStr(lines_, i).ToUtf8());
    return out;
  }
  util::LinkList* lines_ = nullptr;
};

}  // namespace helptest
