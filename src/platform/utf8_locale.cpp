/*
 * Creates, installs and frees a locale; a UsingLocale must end before the Utf8Locale it uses.
 */
#include "platform/utf8_locale.h"

namespace kalvrex::platform {

Utf8Locale::Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}

Utf8Locale::~Utf8Locale() {
  if (locale_ != nullptr) freelocale(locale_);
}

UsingLocale::UsingLocale(locale_t locale) {
  // A null locale leaves before_ null, so the destructor restores nothing.
  if (locale != nullptr) before_ = uselocale(locale);
}

UsingLocale::~UsingLocale() {
  if (before_ != nullptr) uselocale(before_);
}

}  // namespace kalvrex::platform
