#pragma once
// Engine log: plain lines and warnings. Tests capture them with LogCapture.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { info, warning };

struct LogLine {
    LogLevel level;
    std::string text;
};

void log_info(std::string_view text);
void log_warning(std::string_view text);

// While alive, every line is recorded here (and not printed). Nests: the newest capture wins.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    int count(std::string_view fragment) const;
    bool has_warning(std::string_view fragment) const;

  private:
    friend void log_write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
    LogCapture* previous_ = nullptr;
};

void log_write(LogLevel level, std::string_view text);
// Quiet mode prints warnings only (the headless runs keep stdout for their summary lines).
void set_log_quiet(bool quiet);
// Silent mode prints nothing, warnings included (the fuzz targets, whose inputs are refused by
// the million). A capture still records every line.
void set_log_silent(bool silent);

}  // namespace eng
