#pragma once

// Prints the synopsis of the sub-command NAME on stderr, as `rptool --help` gives it, and
// returns the exit status of a usage error. For the arguments a sub-command refuses without a
// message of its own: the user learns what the command takes.
int CommandUsage(const char* name);
