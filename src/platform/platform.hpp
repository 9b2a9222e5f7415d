// What the operating system does for us. One header, an implementation per
// platform in a sub-folder (posix/, windows/), chosen by the build. Nothing here
// takes user text as a command line: programs are started with argument vectors.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::platform {

// The directory that holds the running executable, symbolic links resolved.
std::filesystem::path app_base_dir();

// Asks the desktop to open a file with the application registered for its
// type, or a URL in the default browser. Returns at once without waiting for
// the application; returns false when the request could not even be made.
bool open_with_default_app(const std::string& path_or_url);

// The file: URL of an absolute path, as the desktop's opener takes it.
std::string file_url(const std::filesystem::path& absolute_path);

// Makes the console show what the program prints as UTF-8 (the Korean
// messages); nothing to do where the terminal is UTF-8 already. The console's
// own code page comes back at a normal exit, or by restore_console before a
// program ends without exit-time clean-up: the console outlives the program.
void use_utf8_console();
void restore_console();

// A console program started by a double click has a console window of its own
// that closes with it, taking its last message along: there this says so and
// waits for a key. Returns at once where the console is shared (a command
// prompt), or there is none.
void wait_for_key_if_console_is_own();

// Text that a console program wrote in the console's own code page, as UTF-8:
// on Windows the OEM code page (949 on Korean Windows), which cmd's own
// messages come in; nothing where there is no such code page (POSIX) or the
// bytes are not valid in it.
std::optional<std::string> from_console_code_page(std::string_view bytes);

// The program's arguments after its name, as UTF-8: argv itself on POSIX; on
// Windows the wide command line, since the narrow argv has lost every Korean
// file name to the ANSI code page.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace dashboard::platform

namespace dashboard::platform {

// Names the calling thread (shown by debuggers and process lists); best effort.
void set_thread_name(const char* name);

// The processors this process may run on: its affinity (what `taskset` or a
// job object allows) where the system tells it, else those online; at least 1.
unsigned processors_available();

// Blocks until the user interrupts the process (Ctrl+C), waking once an hour.
void wait_for_interrupt();

// Makes a write past the process's file-size limit fail with an error, as a
// full disk does, instead of ending the process (SIGXFSZ on POSIX): a memo
// append can then cut the file back and a rewrite remove its temporary file.
// Process-wide; called at the start of every program that writes state files.
// Nothing to do on Windows, which has no such signal.
void ignore_file_size_signal();

// Bounds what the allocator keeps of freed memory: every block of a megabyte
// or more (a rendered page, its parts) comes straight from the system and goes
// back when freed, request threads share `arenas` arenas (as many as renders
// may run at once), and an arena keeps up to 2 MiB freed at its top for the
// next request. Without this, every request thread gets an arena of its own
// that keeps what its render freed for as long as the thread lives, so each
// client that never reads its page holds several pages' worth. Process-wide;
// safe to call more than once.
void bound_allocator_memory(std::size_t arenas);

// Gives the whole pages that the allocator holds free back to the system, as
// a connection thread does once it has had nothing to do for a moment. Takes
// the allocator's locks; best effort, and does nothing where the allocator has
// no such call.
void release_allocator_memory();

}  // namespace dashboard::platform
