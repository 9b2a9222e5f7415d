/* The launcher through which scripts/wine-env runs a Windows program:
 *   wine-run.exe STATUS_FILE COMMAND_LINE...
 * starts the command line after its own two words as it stands, in a job that
 * ends with the launcher, writes "started" to STATUS_FILE, waits for the
 * program, writes its exit code in decimal there and ends with the same code.
 *
 * Why: once a Wine process has told the Wine server that it ended, the server
 * waits about half a second for its Unix process to be gone and then kills it
 * with SIGKILL. On a loaded machine the Unix side of an exit (the libraries'
 * destructors) can take longer than that, and a program that succeeded is
 * reported as killed by a signal. The exit code this launcher writes before it
 * ends survives that; wine-env reads it when the launcher itself was killed.
 *
 * The job: when the launcher is stopped (wine-env passes a TERM or INT on to
 * it), the system closes the job's last handle and ends the program with it,
 * as if the program had been signalled itself. Once the program has ended by
 * itself, whatever it left running in the background (an uninstaller's copy
 * of itself, say) goes on running, as it would without the launcher. */
#include <windows.h>

/* The rest of a command line after its first word, by the rules of the
 * Windows C runtime for the words the launcher is given (no quote inside a
 * word: a quoted word ends at the next quote). */
static const wchar_t *after_word(const wchar_t *line) {
  while (*line == L' ' || *line == L'\t') ++line;
  if (*line == L'"') {
    ++line;
    while (*line && *line != L'"') ++line;
    if (*line == L'"') ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

static void write_text(const wchar_t *path, const char *text) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text, (DWORD)lstrlenA(text), &written, NULL);
  CloseHandle(file);
}

static void write_status(const wchar_t *path, DWORD code) {
  char text[16];
  wsprintfA(text, "%lu\n", (unsigned long)code);
  write_text(path, text);
}

static void say(const char *text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, lstrlenA(text), &written, NULL);
}

int wmain(int argc, wchar_t **argv) {
  if (argc < 3) {
    say("usage: wine-run.exe STATUS_FILE COMMAND_LINE...\n");
    return 2;
  }
  const wchar_t *status_file = argv[1];
  const wchar_t *command = after_word(after_word(GetCommandLineW()));
  int size = lstrlenW(command) + 1;
  wchar_t *line = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size * sizeof(wchar_t));
  if (!line) return 1;
  lstrcpyW(line, command);

  HANDLE job = CreateJobObjectW(NULL, NULL);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ZeroMemory(&limits, sizeof limits);
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    say("wine-run: cannot set up a job object\n");
    return 1;
  }

  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  PROCESS_INFORMATION started;
  /* Under load Wine now and then fails to create a process at all; nothing
   * has run then, so it is tried again. When it never works the status file
   * stays empty and wine-env starts the launcher afresh. */
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(NULL, line, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, NULL, &startup, &started)) break;
    char text[96];
    wsprintfA(text, "wine-run: cannot start the program (error %lu, attempt %d)\n", GetLastError(), attempt);
    say(text);
    if (attempt == 3) return 1;
    Sleep(200);
  }
  if (!AssignProcessToJobObject(job, started.hProcess)) {
    say("wine-run: cannot put the program in a job object\n");
    TerminateProcess(started.hProcess, 1);
    write_status(status_file, 1);
    return 1;
  }
  /* From here on the program may have done something: a launcher that ends
   * without a code leaves this word, so wine-env never starts it again. */
  write_text(status_file, "started\n");
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  limits.BasicLimitInformation.LimitFlags = 0;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  write_status(status_file, code);
  return (int)code;
}
