// Making the batch tool's pictures: each job read, run through the steps and written, on
// several threads when there are several jobs, as many at once as fit in memory.
#pragma once

#include <cstdio>

#include "app/CliArgs.h"

// Runs every job, going on past one that fails. Each failure is one line on `messages`, and
// when `messages` is a terminal and the command is not quiet, a progress bar is drawn there
// for several jobs. Returns the number of jobs that failed.
int RunJobs(const TCommand& command, std::FILE* messages);
