// Starting the game through the shell.
#pragma once

#include <string>

namespace launcher::mAPI_ShellExecute {

// Hands file (a path, hostpath.h) and parameters (ANSI text) to the shell:
// no owner window, the default verb
// (for an executable: run it), SW_SHOWNORMAL; does not wait and does not
// look at the outcome.
//
// A bare name handed to the shell is looked up along the search path, where
// the launcher's own folder comes before the current directory, so a
// same-named program elsewhere could start instead of the game. file is
// therefore resolved against the current directory (a full path stays as it
// is) and handed over as a full path: the named file starts, or nothing does.
void ShellRun(const std::string& file, const std::string& parameters);

// The full path ShellRun hands to the shell for file; empty when file is
// empty or cannot be resolved.
std::string ResolveInCurrentDirectory(const std::string& file);

}  // namespace launcher::mAPI_ShellExecute
