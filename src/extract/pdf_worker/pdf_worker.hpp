// The PDF worker, papyrn-extract --pdf-worker: reads one PDF with poppler in a
// process of its own, which the PDF reader can kill when its time is up and
// which can take no more memory than it is given.
#pragma once

#include <string>
#include <vector>

namespace dashboard::extract::pdf_worker {

// Does what `args` (the program's arguments, OPTION first) ask of the worker;
// returns its exit code (protocol.hpp). An allocation that fails is that exit
// code too; anything else it throws is a fault that ends the process.
int run(const std::vector<std::string>& args);

}  // namespace dashboard::extract::pdf_worker
