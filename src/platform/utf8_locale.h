#pragma once
// A C.UTF-8 character-type locale of the process's own, for readers that
// convert names through the locale (libarchive) whatever the run's locale
// is: under cron it is C, in which a Cyrillic name does not convert.
#include <locale.h>

namespace kalvrex::platform {

class Utf8Locale {
 public:
  Utf8Locale();
  ~Utf8Locale();
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  // Nothing when the host has no C.UTF-8.
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

// Makes the locale current for this thread while it lives.
class UsingLocale {
 public:
  explicit UsingLocale(locale_t locale);
  ~UsingLocale();
  UsingLocale(const UsingLocale&) = delete;
  UsingLocale& operator=(const UsingLocale&) = delete;

 private:
  locale_t before_ = nullptr;
};

}  // namespace kalvrex::platform
