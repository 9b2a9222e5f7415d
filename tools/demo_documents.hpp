// The demo's 공문 files, of our own wording: a handful of HWPX documents (a
// ZIP package with its manifest and one section of XML) and a plain text
// file, named by the naming convention so that a 본문 and its 첨부 form one
// card, with deadlines a few days from today.
#pragma once

#include <filesystem>

// Writes the files into `inbox` (created when missing) and returns how many.
// Throws std::runtime_error when a file cannot be written.
int write_demo_documents(const std::filesystem::path& inbox);
