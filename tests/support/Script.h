#pragma once
// Input scripts for the scripted runs, written as a person types: one step after another, no
// waits in between (the player hands each step over once the program has settled).
//
//   e2e::Script s;
//   s.Key("F9").Shot("box.png").Key("Enter").Text("З").Click(290, 8);
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

class Script {
 public:
  Script() = default;
  // Lines as written, one per line of the text.
  explicit Script(std::string_view lines) { Line(lines); }

  Script& Key(std::string_view name, int times = 1);
  // A key typed ahead: handed over at the program's very next poll, not when it has settled.
  // Only for tests of what the program does with keys typed ahead.
  Script& Ahead(std::string_view name, int times = 1);
  Script& Text(std::string_view utf8);
  Script& Mouse(int x, int y);
  Script& Press(std::string_view button = "left");
  Script& Release(std::string_view button = "left");
  Script& Click(int x, int y, std::string_view button = "left");
  // A pause of the user's (program time), for what the program does with time passing.
  Script& Wait(int ms);
  Script& Lock(std::string_view name, bool on);
  Script& Shot(std::string_view file);
  Script& Line(std::string_view lines);
  // The shorthand of the probes' step lists: "Down" or "Down x3" is a key (typed N times),
  // "text abc" types the characters one key each, and any other step ("shot F", "click X Y
  // [B]", "mouse X Y", "press B", "release B", "lock L on", "wait MS") is a line as it is.
  Script& Step(std::string_view step);
  static Script Steps(const std::vector<std::string>& steps);
  Script& operator+=(const Script& more) {
    text_ += more.text_;
    return *this;
  }
  friend Script operator+(Script a, const Script& b) { return a += b; }

  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }

 private:
  std::string text_;
};

}  // namespace e2e
