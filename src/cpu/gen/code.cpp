// The handler text builder.
#include "cpu/gen/code.h"

#include <cstdio>

// Writes the indentation and the formatted text but no line end, so line() and open() can each
// finish the line their own way.
void HandlerCode::append(const char *format, va_list args)
{
	char buffer[1024];
	vsnprintf(buffer, sizeof buffer, format, args);
	text_.append(static_cast<size_t>(depth_), '\t');
	text_ += buffer;
}

void HandlerCode::line(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	append(format, args);
	va_end(args);
	text_ += '\n';
}

void HandlerCode::open(const char *format, ...)
{
	// The hook runs before the head is written and before the depth grows, so what it writes lands
	// ahead of the block, at the outer level.
	if (before_block)
		before_block(Boundary::Open);
	va_list args;
	va_start(args, format);
	append(format, args);
	va_end(args);
	text_ += " {\n";
	depth_++;
}

void HandlerCode::close()
{
	// Depth 1 is the handler body's own level, which no open() made, so it can't be closed here.
	// The first fault is kept and later ones don't overwrite it.
	if (depth_ <= 1) {
		if (fault.empty())
			fault = "close() with no open block";
		return;
	}
	if (before_block)
		before_block(Boundary::Close);
	depth_--;
	text_.append(static_cast<size_t>(depth_), '\t');
	text_ += "}\n";
}

void HandlerCode::otherwise()
{
	if (depth_ <= 1) {
		if (fault.empty())
			fault = "otherwise() with no open block";
		return;
	}
	if (before_block)
		before_block(Boundary::Otherwise);
	text_.append(static_cast<size_t>(depth_ - 1), '\t');
	text_ += "} else {\n";
}

void HandlerCode::erase_line(const std::string &line)
{
	const std::string whole = line + "\n";
	size_t at = 0;
	while ((at = text_.find(whole, at)) != std::string::npos) {
		// A match counts only at the start of a line; otherwise "x;" would also hit the tail of
		// "\tx;".
		if (at == 0 || text_[at - 1] == '\n') {
			text_.erase(at, whole.size());
			return;
		}
		at++;
	}
}

bool HandlerCode::replace_line(const std::string &token, const std::string &value)
{
	const size_t at = text_.find(token);
	if (at == std::string::npos)
		return false;
	const size_t start = text_.rfind('\n', at) + 1; // npos + 1 is 0
	const size_t end = text_.find('\n', at);
	// Removal takes the line's newline too. Replacement swaps only the token, so the rest of its
	// line stays.
	if (value.empty())
		text_.erase(start, end - start + 1);
	else
		text_.replace(at, token.size(), value);
	return true;
}

void HandlerCode::replace_all(const std::string &token, const std::string &value)
{
	// The search resumes behind the inserted value, so a value that contains the token isn't
	// expanded again.
	for (size_t at = text_.find(token); at != std::string::npos; at = text_.find(token, at + value.size()))
		text_.replace(at, token.size(), value);
}
