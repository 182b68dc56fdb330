#pragma once
// Text<N>: a text of single-byte CP866 characters that never holds more than
// N of them. Storing or passing a longer text keeps its first N characters:
// the capacities cut file names, values and messages, so they live here, in
// the type, and nowhere else.
#include <cstddef>
#include <string>
#include <string_view>

namespace kalvrex {

template <std::size_t N>
class Text {
 public:
  static constexpr std::size_t kCapacity = N;

  Text() = default;
  Text(std::string_view text) : text_(text.substr(0, N)) {}
  Text(const char* text) : Text(std::string_view(text)) {}
  Text(const std::string& text) : Text(std::string_view(text)) {}
  template <std::size_t M>
  Text(const Text<M>& other) : Text(other.view()) {}

  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }

  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](std::size_t i) const { return text_[i]; }
  char back() const { return text_.back(); }

  // Appending past the capacity keeps what fits.
  Text& operator+=(std::string_view more) {
    text_ += more.substr(0, N - text_.size());
    return *this;
  }
  Text& operator+=(char c) {
    if (text_.size() < N) text_ += c;
    return *this;
  }
  void Erase(std::size_t pos, std::size_t count = std::string::npos) { text_.erase(pos, count); }
  void Clear() { text_.clear(); }

  bool Contains(std::string_view part) const { return text_.find(part) != std::string::npos; }
  // The text from position pos on (empty when pos is past the end).
  std::string_view From(std::size_t pos) const {
    return pos < text_.size() ? std::string_view(text_).substr(pos) : std::string_view();
  }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  std::string text_;
};

// Joins texts with no cut; the receiving Text<N> cuts the result once.
template <typename... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace kalvrex
