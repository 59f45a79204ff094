// The single-file road of the render harness as a function: the harness
// calls it, and tests that compare many files call it in their own process
// instead of starting the harness once per file.
#pragma once

#include <string>
#include <vector>

namespace render {

// Runs `render` with the arguments after the program's name (FILE first,
// then the options). Returns the harness's exit status: 0 when the output
// was written, 1 when the frame is not shown or an output cannot be written,
// 2 for a bad use; `error` then holds the reason, else it is empty.
int RenderFile(const std::vector<std::string>& args, std::string& error);

}  // namespace render
