/*
 * Runs one table of host errno values through DosErrorFromErrno and checks the DOS number each one
 * folds onto, several of them sharing a number.
 */
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kalvrex::platform {
namespace {

TEST(DosErrorFromErrno, FoldsHostReasonsOntoDosNumbers) {
  struct {
    int err;
    int dos;
  } const cases[] = {
      {0, kDosOk},
      {ENOENT, kDosFileNotFound},
      {ENOTDIR, kDosPathNotFound},
      {ELOOP, kDosPathNotFound},
      {ENAMETOOLONG, kDosPathNotFound},
      {EACCES, kDosAccessDenied},
      {EPERM, kDosAccessDenied},
      {EISDIR, kDosAccessDenied},
      {EROFS, kDosAccessDenied},
      {ENOSPC, kDosDiskWrite},
      {EDQUOT, kDosDiskWrite},
      {EFBIG, kDosDiskWrite},
      {EIO, kDosDiskRead},
      {EMFILE, kDosTooManyOpenFiles},
      {EBADF, kDosInvalidHandle},
      {EPROTO, kDosAccessDenied},  // no DOS word for it: a refusal
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the printed errno tells
  // which row it was.
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
}

}  // namespace
}  // namespace kalvrex::platform
