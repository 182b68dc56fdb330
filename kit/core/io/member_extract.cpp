/*
 * Holds the checks and messages the extracting programs share. CheckMembersNamed belongs before
 * the search for a member and CheckMemberSize before its output is opened. The Decline and Fail
 * helpers do not return, so code after a call to one can rely on that case being ruled out.
 */
#include "kit/io/member_extract.h"

#include <iostream>

#include "kit/base/kit_failure.h"
#include "kit/io/dir_lookup.h"
#include "kit/io/member_output.h"

namespace kalvrex::kit {

void CheckMembersNamed(const std::vector<std::string>& names) {
  if (names.empty()) Fail("no member named; the kit takes out named members only");
  for (const std::string& name : names) CheckPlainName(name);
}

void DeclineMissingMember(std::string_view archive, std::string_view asked) {
  Decline(std::string(archive) + ": holds no " + std::string(asked));
}

void FailNotAFile(std::string_view archive, std::string_view member, std::string_view kind) {
  Fail(std::string(archive) + ": " + std::string(member) + " is " + std::string(kind) +
       ", not a file; refused");
}

void FailCannotDecode(std::string_view program, std::string_view archive, std::string_view member,
                      std::string_view method) {
  Fail(std::string(archive) + ": " + std::string(member) + " is compressed with " +
       std::string(method) + ", which this kit cannot unpack; set KALVREX_PATH so that a real " +
       std::string(program) + " comes first");
}

void CheckMemberSize(std::string_view archive, std::string_view member, std::uint64_t size) {
  // A size equal to the limit still passes.
  if (size > kMaxMemberSize) {
    Fail(std::string(archive) + ": " + std::string(member) + " holds " + std::to_string(size) +
         " bytes, more than 1 MiB; a description is never that long; refused");
  }
}

void ReportTakenOut(std::string_view member, std::string_view written_as) {
  std::cout << "Extracting " << member;
  // The second name appears only when it differs, letter case included: FILE.TXT written as
  // file.txt shows both.
  if (member != written_as) std::cout << " as " << written_as;
  std::cout << "  OK\n";
}

}  // namespace kalvrex::kit
