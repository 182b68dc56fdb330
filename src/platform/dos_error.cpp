#include "platform/dos_error.h"

#include <cerrno>

namespace kalvrex::platform {

// The host's reasons folded onto the few numbers a DOS program knows. EIO is
// a read error here; Write turns any of its failures into 101 itself. A
// reason DOS has no word for is a refusal (5): nothing was done.
int DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosOutOfMemory;
    case EXDEV:
      return kDosNotSameDevice;
    case EIO:
      return kDosDiskRead;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskWrite;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
    default:
      return kDosAccessDenied;
  }
}

}  // namespace kalvrex::platform
