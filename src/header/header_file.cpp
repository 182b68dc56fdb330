#include "header/header_file.h"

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
  return {"", exit_code::kNotOpened};
}

HeaderFileLine FailNoFileLine(std::string_view header_name, dos::TextFile& header) {
  const std::string message = Cat("ERROR : файл "_cp, header_name, " имеет неправельный формат"_cp);
  ConsoleLine(message);
  LogLine(message);
  platform::StopOnError(dos::CloseText(header), "HeaderFileName");
  return {"", exit_code::kBadHeader};
}

// One description line, and the area line after it when WriteFr asks.
void WriteSubject(dos::TextFile& diz, std::string_view subject, const Text<255>& area_text) {
  platform::StopOnError(dos::WriteLine(diz, subject), "WriteDescription");
  if (IsYes(Settings.WriteFr)) {
    platform::StopOnError(dos::WriteLine(diz, Cat(" ", area_text)), "WriteDescription");
  }
}

}  // namespace

HeaderFileLine HeaderFileName(std::string_view header_name) {
  dos::TextFile header;
  if (dos::OpenText(header_name, &header) != 0) return FailHeaderMissing(header_name);
  Text<100> line;
  while (NextLine(header, line, "HeaderFileName")) {
    if (line.Contains(kFileLabel)) {
      platform::StopOnError(dos::CloseText(header), "HeaderFileName");
      return {UsedName(LabelValue(line)), 0};
    }
  }
  return FailNoFileLine(header_name, header);
}

Text<100> WriteDescription(std::string_view header_name, Text<100> from_text, Text<100> file_name) {
  Text<255> area_text;
  dos::TextFile header;
  if (dos::OpenText(header_name, &header) != 0) FailHdrOpen();
  dos::TextFile diz;
  if (const int error = dos::CreateText("file_id.diz", &diz)) {
    // The walk may go on elsewhere: the header is not left open.
    dos::CloseText(header);
    FailDizCreateInWorkDir(error);
  }
  Text<255> line;
  // Each test sees the line as the test before it left it.
  while (NextLine(header, line, "WriteDescription")) {
    if (IsYes(Settings.WriteFr) && line.Contains(kAreaLabel)) {
      line = LabelValue(line);
      area_text = Text<255>(Cat(" ", from_text, " ", line));
    }
    if (line.Contains(kSubjectLabel)) {
      line = LabelValue(line);
      if (line.empty() || line == " ") line = Text<255>(file_name);
      WriteSubject(diz, line, area_text);
    }
    if (line.Contains(kFileLabel)) {
      file_name = Text<100>(LabelValue(line));
      break;
    }
  }
  // A header without a file line: the description holds what was read and
  // the name stays as it came.
  platform::StopOnError(dos::CloseText(header), "WriteDescription");
  platform::StopOnError(dos::CloseText(diz), "WriteDescription");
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
