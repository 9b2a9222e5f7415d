// runuser starts the program as nobody; the client is bash's /dev/tcp, which
// every Debian system has, so that no program of the build needs to be
// reachable by that account.
#include "support/other_user.hpp"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>


namespace dashboard::testing {
namespace {

// Runs programs under a second account by putting runuser in front of their command line, and
// builds a long-lived program and a one-shot raw client on that prefix. The long-lived program
// starts through a small shell that prints its process id and then becomes the program, so signals
// go to the program and not to runuser. other_user_missing has to be asked first, since the rest
// presupposes root, runuser, the account and bash.
constexpr const char* OTHER_USER = "nobody";

std::optional<std::filesystem::path> runuser_path() {
  for (const char* candidate : {"/usr/sbin/runuser", "/sbin/runuser", "/usr/bin/runuser"}) {
    if (::access(candidate, X_OK) == 0) return std::filesystem::path(candidate);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> other_user_missing() {
  if (::geteuid() != 0) return "needs root, to run a program as another user with runuser";
  if (!runuser_path()) return "needs runuser (util-linux), to run a program as another user";
  if (::getpwnam(OTHER_USER) == nullptr) return std::string("needs the account ") + OTHER_USER;
  if (::access("/bin/bash", X_OK) != 0) return "needs bash, whose /dev/tcp is the other user's client";
  return std::nullopt;
}

std::vector<std::string> as_other_user(const std::vector<std::string>& argv) {
  // The "--" ends runuser's own options, so a dash argument in argv reaches the program.
  std::vector<std::string> command{runuser_path().value_or("runuser").string(), "-u", OTHER_USER, "--"};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

OtherUserProgram::OtherUserProgram(const std::vector<std::string>& argv,
                                   const std::map<std::string, std::optional<std::string>>& env) {
  // exec keeps the process id that $$ printed. After -c the first word becomes $0 and the rest
  // "$@", so no argument is split or expanded again.
  std::vector<std::string> command{"/bin/sh", "-c", "echo $$; exec \"$0\" \"$@\""};
  command.insert(command.end(), argv.begin(), argv.end());
  runner_ = std::make_unique<Subprocess>(as_other_user(command), env);
  std::string first = runner_->read_lines(1, std::chrono::seconds(10));
  try {
    // stoi throws on an empty read as well as on text that is no number, so a time-out ends in the
    // same error.
    pid_ = std::stoi(first);
  } catch (const std::exception&) {
    throw std::runtime_error("the other user's program did not start: " + first);
  }
}

OtherUserProgram::~OtherUserProgram() {
  // Once a status was seen the id may belong to another process, so nothing is sent. Otherwise the
  // program must be killed here, because runner_ kills only its own child, runuser.
  if (!ended_ && !runner_->wait(std::chrono::milliseconds(1))) ::kill(pid_, SIGKILL);
}

void OtherUserProgram::interrupt() { ::kill(pid_, SIGINT); }

std::optional<int> OtherUserProgram::wait(std::chrono::milliseconds timeout) {
  std::optional<int> status = runner_->wait(timeout);
  ended_ = ended_ || status.has_value();
  return status;
}

std::string OtherUserProgram::read_lines(int lines, std::chrono::milliseconds timeout) {
  std::string all = runner_->read_lines(lines + 1, timeout);
  // Drops the id line: "4711\nready\n" gives "ready\n". With no line break, npos + 1 wraps to 0
  // and the text stays whole.
  return all.substr(std::min(all.size(), all.find('\n') + 1));
}

void give_to_other_user(const std::filesystem::path& dir) {
  const passwd* user = ::getpwnam(OTHER_USER);
  if (user == nullptr) throw std::runtime_error(std::string("no account ") + OTHER_USER);
  auto give = [user](const std::filesystem::path& p) {
    // lchown changes a link itself, so a link that leads out of the directory does not give its
    // target away.
    if (::lchown(p.c_str(), user->pw_uid, user->pw_gid) != 0) throw std::runtime_error("cannot chown " + p.string());
  };
  give(dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) give(entry.path());
}

RawResponse send_raw_as_other_user(int port, const std::string& request) {
  // Port and request travel as $1 and $2, outside the script text, so quotes, "$" and "%" in a
  // request are sent unchanged.
  const std::string script =
      "exec 3<>\"/dev/tcp/127.0.0.1/$1\" || exit 1\n"
      "printf '%s' \"$2\" >&3\n"
      "cat <&3\n";
  Subprocess client(as_other_user({"/bin/bash", "-c", script, "bash", std::to_string(port), request}), {});
  std::string raw = client.read_lines(INT_MAX, std::chrono::seconds(20));
  // An empty status also differs from 0, so a client still running after the wait counts as
  // failed.
  if (client.wait(std::chrono::seconds(5)) != 0) throw std::runtime_error("the other user's client failed: " + raw);
  return parse_raw_response(std::move(raw));
}

}  // namespace dashboard::testing
