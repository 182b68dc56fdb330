/*
 * Reads a header file in two passes. HeaderFileName looks for the first file line and hands back
 * the header's bytes if it has them; WriteDescription goes through the lines again, from those
 * bytes or from disk, and builds file_id.diz up to the file line. A header that does not open or
 * has no file line is returned as a problem code by the first pass, while the second does not
 * return when a file cannot be opened or created.
 */
#include "header/header_file.h"

#include <utility>

#include "dos/text_file.h"
#include "header/header_lines.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/exit_codes.h"

namespace kalvrex {

namespace {

HeaderFileLine FailHeaderMissing(std::string_view header_name) {
  const std::string message = Cat("ERROR : Не могу открыть файл : "_cp, header_name);
  ConsoleBlank();
  LogLine(message);
  ConsoleRed(message);
  return {"", exit_code::kNotOpened, std::nullopt};
}

// Takes over the header its caller opened and closes it after the report; a close that fails stops
// the run.
HeaderFileLine FailNoFileLine(std::string_view header_name, dos::TextFile& header) {
  const std::string message = Cat("ERROR : файл "_cp, header_name, " имеет неправельный формат"_cp);
  ConsoleLine(message);
  LogLine(message);
  platform::StopOnError(dos::CloseText(header), "HeaderFileName");
  return {"", exit_code::kBadHeader, std::nullopt};
}

// One description line, and the area line after it when WriteFr asks.
void AddSubject(std::string& description, std::string_view subject, const Text<255>& area_text) {
  description.append(subject);
  description.append("\r\n");
  // area_text starts with a blank of its own, so from "Me" and area "X" the line is "  Me X". With
  // no area line before this subject, it is a single blank.
  if (IsYes(Settings.WriteFr)) {
    description.append(Cat(" ", area_text));
    description.append("\r\n");
  }
}

}  // namespace

HeaderFileLine HeaderFileName(std::string_view header_name) {
  dos::TextFile header;
  if (dos::OpenText(header_name, &header) != 0) return FailHeaderMissing(header_name);
  Text<100> line;
  while (NextLine(header, line, "HeaderFileName")) {
    if (line.Contains(kFileLabel)) {
      std::optional<std::string> text = dos::WholeText(header);
      platform::StopOnError(dos::CloseText(header), "HeaderFileName");
      return {UsedName(LabelValue(line)), 0, std::move(text)};
    }
  }
  return FailNoFileLine(header_name, header);
}

Text<100> WriteDescription(std::string_view header_name, Text<100> from_text, Text<100> file_name,
                           const std::optional<std::string>& header_text, std::string* written) {
  Text<255> area_text;
  dos::TextFile header;
  if (header_text) {
    dos::OpenMemoryText(*header_text, &header);
  } else if (dos::OpenText(header_name, &header) != 0) {
    // The header is opened before file_id.diz is created, so a failure here leaves an existing
    // description as it was.
    FailHdrOpen();
  }
  dos::TextFile diz;
  if (const int error = dos::CreateText("file_id.diz", &diz)) {
    // The walk may go on elsewhere: the header is not left open.
    dos::CloseText(header);
    FailDizCreateInWorkDir(error);
  }
  // All of it in one write, as a reader of the description finds it.
  std::string description;
  // Lines are cut at 255 characters here but at 100 in HeaderFileName, so a label further along
  // counts only here and the two may take different file lines. ProcessHeader therefore checks a
  // changed name again.
  Text<255> line;
  // Each test sees the line as the test before it left it.
  while (NextLine(header, line, "WriteDescription")) {
    if (IsYes(Settings.WriteFr) && line.Contains(kAreaLabel)) {
      line = LabelValue(line);
      area_text = Text<255>(Cat(" ", from_text, " ", line));
    }
    if (line.Contains(kSubjectLabel)) {
      line = LabelValue(line);
      // "Subj:" with three blanks is 8 characters and leaves an empty value, a fourth blank leaves
      // " "; both take the caller's file_name, since a file line would have ended the loop.
      if (line.empty() || line == " ") line = Text<255>(file_name);
      AddSubject(description, line, area_text);
    }
    if (line.Contains(kFileLabel)) {
      file_name = Text<100>(LabelValue(line));
      break;
    }
  }
  // A header without a file line: the description holds what was read and
  // the name stays as it came.
  platform::StopOnError(dos::CloseText(header), "WriteDescription");
  if (!description.empty()) {
    platform::StopOnError(dos::WriteText(diz, description), "WriteDescription");
  }
  platform::StopOnError(dos::CloseText(diz), "WriteDescription");
  if (written != nullptr) *written = std::move(description);
  return file_name;
}

void FailHdrOpen() {
  ConsoleLine("ERROR : Не могу открыть *.hdr фал"_cp);
  LogLine("ERROR :Не могу открыть *.hdr фал"_cp);
  platform::EndRun(exit_code::kNoDescription);
}

namespace {

void ReportDizCreate() {
  ConsoleLine("ERROR : Не могу создать file_id.diz"_cp);
  LogLine("ERROR :Не могу создать file_id.diz"_cp);
}

}  // namespace

// PrepareEmptyDescription calls this with HomeDir current, before an area is entered, so a refused
// permission ends the run too.
void FailDizCreate() {
  ReportDizCreate();
  platform::EndRun(exit_code::kNoDescription);
}

void FailDizCreateInWorkDir(int dos_error) {
  ReportDizCreate();
  if (dos_error == platform::kDosAccessDenied) platform::LeaveDirectory(exit_code::kNoDescription);
  platform::EndRun(exit_code::kNoDescription);
}

}  // namespace kalvrex
