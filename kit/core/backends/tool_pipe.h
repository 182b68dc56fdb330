#pragma once
// Taking a member out through a decoder that writes it on its standard
// output (unzip -p, lhasa p): the kit reads the pipe itself, so the member
// goes through MemberOutput's limit, and a decoder fed a member far larger
// than its record says is stopped there instead of decoding on.
#include "kit/backends/tool_run.h"
#include "kit/io/member_output.h"

namespace kalvrex::kit {

// Runs the tool (its stdout_fd is ignored) with its standard output into
// out, and returns its exit code. When a write to out fails, the tool is
// killed and the failure goes on.
int RunToolInto(const ToolRun& run, MemberOutput& out);

}  // namespace kalvrex::kit
