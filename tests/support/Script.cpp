/*
 * Builds an input script as plain text, one newline-terminated command per line. Each builder call
 * appends to the same text and returns the script itself, so calls chain and their order is the
 * order of the lines. Step turns shorthand into these calls, and Steps folds a list of them into a
 * new script.
 */
#include "support/Script.h"

#include <cstdlib>

namespace e2e {

namespace {
// A count of 1 or less gives no suffix, so zero or a negative count still leaves one plain key
// line.
std::string Count(int times) {
  return times > 1 ? " x" + std::to_string(times) : "";
}
}  // namespace

Script& Script::Key(std::string_view name, int times) {
  text_ += "key " + std::string(name) + Count(times) + "\n";
  return *this;
}

Script& Script::Ahead(std::string_view name, int times) {
  text_ += "key " + std::string(name) + Count(times) + " ahead\n";
  return *this;
}

Script& Script::Text(std::string_view utf8) {
  text_ += "text " + std::string(utf8) + "\n";
  return *this;
}

Script& Script::Mouse(int x, int y) {
  text_ += "mouse " + std::to_string(x) + " " + std::to_string(y) + "\n";
  return *this;
}

Script& Script::Press(std::string_view button) {
  text_ += "press " + std::string(button) + "\n";
  return *this;
}

Script& Script::Release(std::string_view button) {
  text_ += "release " + std::string(button) + "\n";
  return *this;
}

Script& Script::Click(int x, int y, std::string_view button) {
  text_ += "click " + std::to_string(x) + " " + std::to_string(y) + " " + std::string(button) + "\n";
  return *this;
}

Script& Script::Wait(int ms) {
  text_ += "wait " + std::to_string(ms) + "\n";
  return *this;
}

Script& Script::Lock(std::string_view name, bool on) {
  text_ += "lock " + std::string(name) + (on ? " on\n" : " off\n");
  return *this;
}

Script& Script::Shot(std::string_view file) {
  text_ += "shot " + std::string(file) + "\n";
  return *this;
}

Script& Script::Line(std::string_view lines) {
  text_ += lines;
  // Tests the whole text, so an empty argument adds no blank line.
  if (!text_.empty() && text_.back() != '\n') text_ += '\n';
  return *this;
}

Script& Script::Step(std::string_view step) {
  const std::string_view verb = step.substr(0, step.find(' '));
  if (verb == "shot" || verb == "click" || verb == "mouse" || verb == "press" || verb == "release" ||
      verb == "lock" || verb == "wait")
    return Line(step);
  if (verb == "text" && step.size() > 5) {
    // The view points at the loop variable, which is enough because Key copies the character at
    // once.
    for (const char c : step.substr(5))
      Key(std::string_view(&c, 1));
    return *this;
  }
  // "Down x3" splits at index 4 into "Down" and "3", giving "key Down x3"; a non-numeric count
  // reads as 0, a single press.
  const std::size_t x = step.find(" x");
  if (x == std::string_view::npos) return Key(step);
  return Key(step.substr(0, x), std::atoi(std::string(step.substr(x + 2)).c_str()));
}

Script Script::Steps(const std::vector<std::string>& steps) {
  Script s;
  for (const std::string& step : steps)
    s.Step(step);
  return s;
}

}  // namespace e2e
