#pragma once
// Help file images for the tests, laid out byte by byte from the file format: "$", the
// signature, the version, the topic count, the index of 44-byte entries at 256, the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/types/Cp866.h"
#include "platform/types/Real.h"

namespace helptest {

struct TopicSpec {
  std::int32_t number;
  std::string name;  // UTF-8
  std::string text;  // UTF-8, line ends written out as \r\n
};

inline void PutLong(std::string& s, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    s[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

inline std::string MakeImage(const std::vector<TopicSpec>& topics, double version = 3.1) {
  std::string head(256, '\0');
  head[0] = '$';
  std::memcpy(&head[1], "ZUL Help!", 9);
  auto v = Real(version).Bytes();
  for (int i = 0; i < 6; ++i)
    head[10 + i] = static_cast<char>(v[i]);
  PutLong(head, 16, static_cast<std::int32_t>(topics.size()));
  std::string index, text;
  for (const TopicSpec& t : topics) {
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

}  // namespace helptest
