#include "platform/console/Terminal.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

std::string Squeezed(const std::string& s) {
  std::string out;
  for (const char c : s)
    if (c != '-' && c != '_') out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

// One stream's conversion: UTF-8 in, the terminal's set out to fd.
struct Converter {
  int fd = -1;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  std::string pending;  // the start of a character whose rest has not been written yet
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The length of the UTF-8 sequence that starts with byte b (1 for a byte that starts none).
std::size_t SequenceLength(unsigned char b) {
  if (b >= 0xF0 && b <= 0xF4) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC2) return 2;
  return 1;
}

// Converts what is pending; an incomplete character at the end stays pending unless `all`.
bool Drain(Converter& c, bool all) {
  char out[4096];
  std::size_t at = 0;
  while (at < c.pending.size()) {
    char* in = c.pending.data() + at;
    std::size_t in_left = c.pending.size() - at;
    char* o = out;
    std::size_t o_left = sizeof out;
    const std::size_t r = iconv(c.cd, &in, &in_left, &o, &o_left);
    const int err = r == static_cast<std::size_t>(-1) ? errno : 0;
    at = c.pending.size() - in_left;
    if (!WriteAll(c.fd, out, sizeof out - o_left)) return false;
    if (err == 0 || err == E2BIG) continue;
    if (err == EINVAL && !all) break;
    // A character the set lacks, or bytes that are no UTF-8: one substitute for it.
    if (!WriteAll(c.fd, "?", 1)) return false;
    const std::size_t n = SequenceLength(static_cast<unsigned char>(c.pending[at]));
    at += std::min(n, c.pending.size() - at);
  }
  c.pending.erase(0, at);
  return true;
}

ssize_t CookieWrite(void* cookie, const char* buf, std::size_t size) {
  auto* c = static_cast<Converter*>(cookie);
  c->pending.append(buf, size);
  return Drain(*c, false) ? static_cast<ssize_t>(size) : -1;
}

int CookieClose(void* cookie) {
  auto* c = static_cast<Converter*>(cookie);
  const bool ok = Drain(*c, true);
  iconv_close(c->cd);
  delete c;
  return ok ? 0 : -1;
}

// A stream writing to fd through a conversion into charset; nullptr when there is none.
FILE* ConvertingStream(int fd, const std::string& charset) {
  const iconv_t cd = iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto* c = new Converter;
  c->fd = fd;
  c->cd = cd;
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  io.close = CookieClose;
  FILE* f = fopencookie(c, "w", io);
  if (f == nullptr) {
    iconv_close(cd);
    delete c;
  }
  return f;
}

}  // namespace

bool IsUtf8Charset(const std::string& charset) {
  return Squeezed(charset) == "UTF8";
}

std::string LocaleCharset() {
  std::string name;
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* s = std::getenv(v);
    if (s != nullptr && *s != '\0') {
      name = s;
      break;
    }
  }
  if (name.empty() || name == "C" || name == "POSIX") return "UTF-8";
  if (const locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
      loc != static_cast<locale_t>(0)) {
    const std::string set = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    if (!set.empty()) return IsUtf8Charset(set) ? "UTF-8" : set;
  }
  // Not installed here: the set the name gives (language_TERRITORY.SET@modifier).
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return "UTF-8";
  std::string set = name.substr(dot + 1);
  if (const std::size_t at = set.find('@'); at != std::string::npos) set.resize(at);
  return set.empty() || IsUtf8Charset(set) ? "UTF-8" : set;
}

std::string ConvertTerminalOutput(const std::string& charset) {
  if (IsUtf8Charset(charset)) return "UTF-8";
  std::string used = charset;
  FILE* out = ConvertingStream(STDOUT_FILENO, used);
  if (out == nullptr) {
    used = "ASCII";
    out = ConvertingStream(STDOUT_FILENO, used);
  }
  FILE* err = out != nullptr ? ConvertingStream(STDERR_FILENO, used) : nullptr;
  if (out == nullptr || err == nullptr) {
    if (out != nullptr) std::fclose(out);
    return "UTF-8";
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // A terminal shows each line as it is written, and standard error at once, as before.
  std::setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  std::setvbuf(err, nullptr, _IONBF, 0);
  stdout = out;
  stderr = err;
  return used;
}

}  // namespace platform
