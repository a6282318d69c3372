// A handler's C++ text, written statement by statement with tab
// indentation, so the generated files read like hand-written code.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

class HandlerCode {
public:
	// One statement (or comment) at the current depth; printf-style.
	void line(const char *format, ...) __attribute__((format(printf, 2, 3)));
	// "head {" and a deeper level; close() ends it with "}".
	void open(const char *format, ...) __attribute__((format(printf, 2, 3)));
	void close();
	// "} else {" at the current block.
	void otherwise();
	// A close() or otherwise() with no block open, said as it stands (the
	// text is left as it was); empty when there was none.
	std::string fault;
	const std::string &text() const { return text_; }
	int depth() const { return depth_; }
	// Removes the first line equal to `line` (indentation included).
	void erase_line(const std::string &line);
	// Replaces the line that holds `token` (indentation kept) with `value`,
	// or removes it when `value` is empty; false when no line holds it.
	bool replace_line(const std::string &token, const std::string &value);
	// Replaces every `token` of the text with `value`.
	void replace_all(const std::string &token, const std::string &value);
	// Called before every block boundary, so a back-end can settle what it
	// keeps pending for the path so far and the handler can follow its paths.
	enum class Boundary { Open, Otherwise, Close };
	std::function<void(Boundary)> before_block;

private:
	void append(const char *format, va_list args);
	std::string text_;
	int depth_ = 1;
};
