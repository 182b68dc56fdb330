/*
 * Ends a path in a separator and leaves an already ended one unchanged.
 */
#include "text/text_ops.h"

namespace kalvrex {

void AddBackslash(Text<100>& path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
}

}  // namespace kalvrex
