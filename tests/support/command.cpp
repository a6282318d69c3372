/*
 * Starts programs with fork and execve and returns their wait status. Start does the work for
 * Command_Run and Command_Read: Prepare builds all strings and pointer arrays in the parent, Child
 * sets up descriptors and signals, and Wait collects the status. Failures before the program runs
 * come back as exit value 127, the same as from a program that exits with 127 itself. The text
 * functions at the end quote and split command lines.
 */
#include "support/command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace {

constexpr int NOT_STARTED = 127 << 8; // the wait status of "exit 127", as a shell gives it

// What the child needs, made before the fork: after it, in a process that
// may have threads, only async-signal-safe calls are made.
struct Prepared {
	std::string program;
	std::vector<std::string> arg_text, env_text;
	// Pointers into the strings above, each list ended by a null; the strings must not change or
	// move once these are filled.
	std::vector<char *> argv, envp;
};

bool Prepare(const Command &c, Prepared *p)
{
	if (c.args.empty())
		return false;
	// Searched with the test's own PATH, not one given in the command's env. A relative path with
	// a '/' stays as it is and so counts from the child's new folder.
	p->program = Command_Find(c.args[0]);
	if (p->program.empty())
		return false;
	p->arg_text = c.args;
	// The test's environment, each entry of the command's over the one of
	// its name (a later one over an earlier one)
	const auto set = [&](const std::string &entry) {
		// The comparison includes the '=': "PATH=/x" replaces "PATH=/bin" but leaves "PATHS=/y"
		// alone. An entry without '=' is simply appended.
		const size_t name = entry.find('=');
		for (std::string &e : p->env_text)
			if (name != std::string::npos && e.compare(0, name + 1, entry, 0, name + 1) == 0) {
				e = entry;
				return;
			}
		p->env_text.push_back(entry);
	};
	for (char **e = environ; *e; e++)
		p->env_text.push_back(*e);
	for (const std::string &entry : c.env)
		set(entry);
	for (std::string &a : p->arg_text)
		p->argv.push_back(a.data());
	p->argv.push_back(nullptr);
	for (std::string &e : p->env_text)
		p->envp.push_back(e.data());
	p->envp.push_back(nullptr);
	return true;
}

// Opens `path` as the descriptor `fd` of the child; false when it cannot.
bool Redirect(const std::string &path, int fd, int flags)
{
	const int opened = open(path.c_str(), flags | O_CLOEXEC, 0666);
	if (opened < 0)
		return false;
	const bool ok = dup2(opened, fd) == fd; // the copy is without O_CLOEXEC
	close(opened);
	return ok;
}

void Complain(const char *what)
{
	// A plain write, because stdio may hold a lock another thread had at the fork.
	const ssize_t ignored = write(2, what, std::strlen(what));
	(void)ignored;
}

// The child: its folder, its files and the signals as a fresh program from
// a terminal has them (none ignored or blocked, whatever the test set), then
// the program. Its exit value 127 says that it could not be started.
[[noreturn]] void Child(const Command &c, const Prepared &p, int pipe_out)
{
	const int write_flags = O_WRONLY | O_CREAT | O_TRUNC;
	if (!c.dir.empty() && chdir(c.dir.c_str()) != 0) {
		Complain("command: no such working folder\n");
		_exit(127);
	}
	if (!Redirect(c.in.empty() ? "/dev/null" : c.in, 0, O_RDONLY)) {
		Complain("command: the input file cannot be read\n");
		_exit(127);
	}
	// A pipe takes the place of the command's output file.
	if (pipe_out >= 0) {
		if (dup2(pipe_out, 1) != 1)
			_exit(127);
	} else if (!c.out.empty() && !Redirect(c.out, 1, write_flags)) {
		Complain("command: the output file cannot be written\n");
		_exit(127);
	}
	// Must follow the set-up of descriptor 1, as the copy goes where that points at this moment.
	if (c.err.empty()) {
		if (dup2(1, 2) != 2)
			_exit(127);
	} else if (!Redirect(c.err, 2, write_flags)) {
		Complain("command: the error file cannot be written\n");
		_exit(127);
	}
	// execve would pass ignored signals and the signal mask on to the program. The calls that
	// fail, as for SIGKILL, do no harm.
	for (int sig = 1; sig < NSIG; sig++)
		signal(sig, SIG_DFL);
	sigset_t none;
	sigemptyset(&none);
	sigprocmask(SIG_SETMASK, &none, nullptr);
	execve(p.program.c_str(), p.argv.data(), p.envp.data());
	Complain("command: the program cannot be started\n");
	_exit(127);
}

// Without limits this blocks until the child ends. With them it polls, and a child still running
// afterwards is killed and then reaped below, so that no zombie is left.
int Wait(pid_t pid, const ProcessWaitLimits *limits, std::string *why)
{
	int status = 0;
	if (limits) {
		bool ended = false;
		const auto reaped = [&] {
			// Once the child is reaped its pid must not be waited for again, so the result is kept
			// in `ended`.
			ended = ended || waitpid(pid, &status, WNOHANG) == pid;
			return ended;
		};
		if (Process_WaitUntil(pid, [] { return false; }, reaped, why, *limits) || ended)
			return status;
		kill(pid, SIGKILL);
	}
	while (waitpid(pid, &status, 0) < 0)
		if (errno != EINTR)
			return NOT_STARTED;
	return status;
}

int Start(const Command &c, const ProcessWaitLimits *limits, std::string *why, std::string *text)
{
	Prepared p;
	if (!Prepare(c, &p))
		return NOT_STARTED;
	int ends[2] = {-1, -1};
	if (text && pipe2(ends, O_CLOEXEC) != 0)
		return NOT_STARTED;
	const pid_t pid = fork();
	if (pid == 0)
		Child(c, p, ends[1]);
	if (text) {
		// While the parent holds a write end, read would never report the end of the output.
		close(ends[1]);
		char buffer[4096];
		ssize_t got;
		// Reads to the end before waiting: a program that fills the pipe would otherwise block and
		// never exit.
		while ((got = read(ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
			if (got > 0)
				text->append(buffer, static_cast<size_t>(got));
		close(ends[0]);
	}
	// Checked only here so that the pipe is closed after a failed fork too.
	if (pid < 0)
		return NOT_STARTED;
	return Wait(pid, limits, why);
}

} // namespace

int Command_Run(const Command &command, const ProcessWaitLimits *limits, std::string *why)
{
	return Start(command, limits, why, nullptr);
}

int Command_Read(const Command &command, std::string *text)
{
	text->clear();
	return Start(command, nullptr, nullptr, text);
}

std::string Command_Find(const std::string &name)
{
	if (name.find('/') != std::string::npos)
		return name;
	std::string folders = std::getenv("PATH") ? std::getenv("PATH") : "";
	folders += ":/usr/local/sbin:/usr/sbin:/sbin";
	size_t from = 0;
	// The last folder has no colon after it; its end is taken as the text's size, and the next
	// `from` then lies past it and ends the loop. Empty entries are skipped.
	for (size_t colon; from <= folders.size(); from = colon + 1) {
		colon = folders.find(':', from);
		if (colon == std::string::npos)
			colon = folders.size();
		if (colon == from)
			continue;
		const std::string path = folders.substr(from, colon - from) + "/" + name;
		struct stat st {};
		// Folders can pass the X_OK test as well, hence the check for a regular file.
		if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
			return path;
	}
	return {};
}

std::string Command_Text(const Command &c)
{
	std::string text = c.dir.empty() ? "" : "cd " + Command_Quote(c.dir) + " && ";
	for (const std::string &entry : c.env)
		text += Command_Quote(entry) + " ";
	for (size_t i = 0; i < c.args.size(); i++)
		text += (i ? " " : "") + Command_Quote(c.args[i]);
	text += " < " + (c.in.empty() ? std::string("/dev/null") : Command_Quote(c.in));
	if (!c.out.empty())
		text += " > " + Command_Quote(c.out);
	text += c.err.empty() ? " 2>&1" : " 2> " + Command_Quote(c.err);
	return text;
}

std::string Command_Quote(const std::string &text)
{
	std::string q = "'";
	for (char c : text) {
		// A single quote cannot stand inside single quotes: it's becomes 'it'\''s', which closes,
		// adds an escaped quote and opens again.
		if (c == '\'')
			q += "'\\''";
		else
			q += c;
	}
	return q + "'";
}

std::vector<std::string> Command_Words(const std::string &text)
{
	std::vector<std::string> words;
	std::string word;
	// `in_word` is separate from the word's text so that '' yields an empty word: a '' b gives
	// three words.
	bool in_word = false, quoted = false;
	for (size_t i = 0; i < text.size(); i++) {
		const char c = text[i];
		if (quoted) {
			if (c == '\'')
				quoted = false;
			else
				word += c;
		} else if (c == '\'') {
			quoted = in_word = true;
		} else if (c == '\\' && i + 1 < text.size()) {
			word += text[++i];
			in_word = true;
		} else if (c == ' ' || c == '\t' || c == '\n') {
			if (in_word)
				words.push_back(word);
			word.clear();
			in_word = false;
		} else {
			word += c;
			in_word = true;
		}
	}
	if (in_word)
		words.push_back(word);
	return words;
}
