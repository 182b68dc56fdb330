#pragma once
// DOS error numbers: the program reports host failures as DOS reported them,
// since they become exit codes and "Runtime error N" lines.

namespace kalvrex::platform {

inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound =
    3;  // also a non-directory in the path, a link loop, a name too long
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied =
    5;  // also a directory opened as a file, a read-only file system
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosOutOfMemory = 8;
inline constexpr int kDosInvalidDrive = 15;
inline constexpr int kDosNotSameDevice = 17;
inline constexpr int kDosLockViolation = 33;
inline constexpr int kDosDiskRead = 100;
inline constexpr int kDosDiskWrite = 101;  // a write that could not be completed, as on a full disk
inline constexpr int kDosNotOpenForInput = 104;
inline constexpr int kDosNotOpenForOutput = 105;

// The DOS error number for a host errno value.
int DosErrorFromErrno(int err);

}  // namespace kalvrex::platform
