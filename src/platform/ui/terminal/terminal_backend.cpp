/*
 * Carries out a program's dialogs as a plain command-line run: text goes to two descriptors, and
 * questions are answered from a prepared queue. Questions pass through Take, which picks a reply
 * with FindReply and falls back to AskOnTerminal when no value can be used. Output lines go
 * through Line, so that a progress bar standing on the error stream is erased first and redrawn
 * afterwards. Replies, hold rules and modal handlers have to be added before the question, text or
 * dialog they serve comes up. A question that cannot be answered leaves as a Stop exception.
 */
#include "platform/ui/terminal/terminal_backend.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/sys/interrupt.h"
#include "platform/ui/terminal/progress_line.h"

namespace ui::terminal {
namespace {

using Clock = std::chrono::steady_clock;

// The first line of a question, for messages; line ends may be CR LF.
std::string FirstLine(std::string_view text) {
    std::string line(text.substr(0, text.find_first_of("\r\n")));
    return line;
}

// The text with CR LF and lone CR turned into LF.
std::string PlainLines(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "Question? answer", "Enter bank size (in bytes): answer".
std::string Echo(std::string_view question, std::string_view answer) {
    // "Enter bank size" answered with "8192" becomes "? Enter bank size: 8192"; a question already
    // ending in ':' or '?' gets no second mark.
    std::string line = "? " + FirstLine(question);
    if (!line.empty() && line.back() != ':' && line.back() != '?') line += ':';
    return line + " " + std::string(answer);
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char first.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// "yes", "no" or "cancel" for an answer typed or given; "" for anything else.
std::string QuestionAnswer(const std::string& text) {
    const std::string t = Lower(text);
    if (t == "y" || t == "yes") return "yes";
    if (t == "n" || t == "no") return "no";
    if (t == "c" || t == "cancel") return "cancel";
    return "";
}

// SIGINT and SIGTERM end a wait for the user instead of the program, for as long as it lives.
volatile sig_atomic_t g_caught = 0;
// Setting a sig_atomic_t flag is among the few things a signal handler may do; the waiting loop
// does the rest when it sees the flag.
void OnSignal(int) {
    g_caught = 1;
}

// Swaps the handlers in for the lifetime of the object and puts the previous ones back on
// destruction, also when the scope is left by an exception. The flag is shared by all instances,
// so two must not overlap.
class SignalCatcher {
  public:
    SignalCatcher() {
        // Cleared before the handlers go in, so that a signal that ended an earlier wait does not
        // end this one at once.
        g_caught = 0;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no restart: a wait in poll ends at once
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~SignalCatcher() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    bool Caught() const { return g_caught != 0; }

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

}  // namespace

// Whether standard error is a terminal is settled once here; Progress then chooses between the
// redrawn bar and plain lines by it.
TerminalBackend::TerminalBackend(Streams streams)
    : streams_(streams), errTty_(isatty(streams.err) == 1) {}

// Moves off a bar still standing, so that whatever prints next starts on a line of its own.
TerminalBackend::~TerminalBackend() {
    if (bar_.drawn) Write(streams_.err, "\n");
}

// The three vectors run in parallel: index i is the same reply in each, and Take finds the check
// from the reply's position. Adding may move the elements, so a Reply pointer from FindReply does
// not outlive the next call.
void TerminalBackend::AddReply(Reply reply, AnswerCheck check) {
    replies_.push_back(std::move(reply));
    checks_.push_back(std::move(check));
    used_.push_back(false);
}

void TerminalBackend::AddHold(HoldRule rule) {
    holds_.push_back(std::move(rule));
}

void TerminalBackend::HandleModal(int resource, std::function<void(Window)> handler) {
    // A second handler for the same resource replaces the first.
    handlers_[resource] = std::move(handler);
}

bool TerminalBackend::InputIsTerminal() const {
    return isatty(streams_.in) == 1;
}

// --- output ---

void TerminalBackend::Write(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Nowhere to write (a closed pipe, a full disk): the run goes on without its output,
            // and the front end is told at the end.
            if (fd == streams_.out && !outLost_) outLost_ = n < 0 ? errno : ENOSPC;
            // Only the first errno is kept for each stream. A write that returns 0 sets no errno,
            // so it is recorded as ENOSPC.
            if (fd == streams_.err && !errLost_) errLost_ = n < 0 ? errno : ENOSPC;
            return;
        }
        // write may take only part of the text; the loop goes on with what remains.
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void TerminalBackend::Line(int fd, std::string_view line) {
    // Remembered now because EraseBar clears the drawn flag that the redraw below depends on.
    const bool redraw = bar_.drawn;
    if (bar_.drawn) EraseBar();
    // A transfer that has shown nothing yet starts its clock again at its first step.
    if (bar_.active && bar_.percent <= 0) bar_ = Bar{};
    std::string text(line);
    text += '\n';
    Write(fd, text);
    if (redraw && bar_.active) DrawBar();
}

void TerminalBackend::Out(std::string_view line) {
    Line(streams_.out, line);
}

void TerminalBackend::Err(std::string_view line) {
    Line(streams_.err, line);
}

// --- progress ---

void TerminalBackend::Progress(int percent) {
    percent = std::clamp(percent, 0, 100);
    // A finished bar is not shown again by a second 100 %.
    if (!bar_.active && percent >= 100 && barFinished_) return;
    // Kept outside Bar, because EndBar resets Bar and the finished state has to survive that.
    barFinished_ = percent >= 100;
    // Going back means another transfer.
    if (bar_.active && percent < bar_.percent) EndBar();
    if (!bar_.active) {
        // A fresh Bar has percent -1, so even a first report of 0 differs from it and is recorded.
        bar_ = Bar{};
        bar_.active = true;
        bar_.start = Clock::now();
        bar_.startBytes = Bytes();
    }
    if (percent == bar_.percent) return;
    bar_.percent = percent;
    if (errTty_) {
        if (percent > 0) DrawBar();
    } else if (percent >= 100 || percent >= bar_.printed + 10) {
        Write(streams_.err, std::to_string(percent) + "%\n");
        // The next line waits until 10 points above this one: reports of 5, 12, 21 and 25 print
        // 12% and 25%. The final 100 is printed whatever the distance.
        bar_.printed = percent;
    }
    if (percent >= 100) EndBar();
}

void TerminalBackend::DrawBar() {
    const double elapsed = std::chrono::duration<double>(Clock::now() - bar_.start).count();
    const uint64_t bytes = Bytes() - bar_.startBytes;
    std::optional<double> rate;
    std::optional<double> left;
    // The rate is the average since the transfer began, not the current speed; with no bytes
    // counted it stays unknown.
    if (elapsed > 0 && bytes > 0) rate = static_cast<double>(bytes) / elapsed;
    // Assumes the rest goes at the pace so far: 25 % after 10 s gives 10 * 75 / 25 = 30 s left.
    // The bounds keep out a division by zero and a pointless "0:00".
    if (elapsed > 0 && bar_.percent > 0 && bar_.percent < 100)
        left = elapsed * (100 - bar_.percent) / bar_.percent;
    std::string line = FormatProgressLine(bar_.percent, rate, left);
    // A line wider than the terminal would wrap, and the carriage return would redraw only its
    // last part.
    struct winsize size {};
    // One column stays free: on 80 columns a line of 80 or more characters is cut to 79. If the
    // width cannot be read, the line stays whole.
    if (ioctl(streams_.err, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
        line.size() >= size.ws_col)
        line.resize(size.ws_col - 1u);
    // Spaces cover what a longer line before left, without any terminal control sequence.
    std::string text = "\r" + line;
    if (bar_.drawn && barLength_ > line.size()) text.append(barLength_ - line.size(), ' ');
    // The length after cutting is what stands on the screen, and both the next redraw and EraseBar
    // rely on it.
    barLength_ = line.size();
    Write(streams_.err, text);
    bar_.drawn = true;
}

// Only the drawn flag is cleared; the transfer stays active with its percentage, so Line can draw
// the same bar again.
void TerminalBackend::EraseBar() {
    Write(streams_.err, "\r" + std::string(barLength_, ' ') + "\r");
    bar_.drawn = false;
}

// Unlike EraseBar, this leaves the last state of the bar visible and forgets the transfer.
void TerminalBackend::EndBar() {
    if (bar_.drawn) Write(streams_.err, "\n");
    bar_ = Bar{};
}

// --- answers ---

Reply* TerminalBackend::FindReply(Ask kind, std::string_view question, bool* again) {
    *again = false;
    // The first matching reply that is already used up. It is returned with `again` set only when
    // no usable one matches: with two matching replies, the third such question gets the first
    // reply back, marked as asked again.
    Reply* seen = nullptr;
    for (size_t i = 0; i < replies_.size(); ++i) {
        Reply& r = replies_[i];
        if (r.kind != kind) continue;
        if (!r.match.empty() && question.find(r.match) == std::string_view::npos) continue;
        if (!used_[i] || r.repeat) {
            // Marked as used on being found, before its value is looked at, so a reply without a
            // value is used up too.
            if (!r.repeat) used_[i] = true;
            return &r;
        }
        if (!seen) seen = &r;
    }
    *again = seen != nullptr;
    return seen;
}

std::string TerminalBackend::AskOnTerminal(Ask kind, std::string_view question, const Reply& reply,
                                           const AnswerCheck& check) {
    const std::string text = PlainLines(question);
    for (;;) {
        std::string line;
        // Built anew each round, so that the suffix is not added twice when the question is
        // repeated.
        std::string ask = text;
        switch (kind) {
            case Ask::Question:
                ask += questionHasCancel_ ? " [y/n/c] " : " [y/n] ";
                break;
            case Ask::Text:
            case Ask::Choice:
                ask += (ask.empty() || ask.back() == '\n' ? "> " : "\n> ");
                break;
            case Ask::File:
                ask += ": ";
                break;
        }
        if (!AskLine(ask, &line))
            throw Stop(kUsageExit, "no answer to \"" + FirstLine(question) + "\" (end of input); " +
                                       "give " + reply.option);
        if (kind != Ask::Question) {
            // An answer that the option would refuse is asked again, not taken leniently.
            std::string problem = line.empty() && !reply.optional ? "an answer is needed" : "";
            if (problem.empty() && check) problem = check(line);
            if (problem.empty()) return line;
            Err("  " + problem + "; again, or Ctrl-D to stop");
            continue;
        }
        // An unclear answer, or a cancel where the box has none, falls through and the question is
        // asked again.
        std::string answer = QuestionAnswer(line);
        if (answer == "yes" || answer == "no" || (answer == "cancel" && questionHasCancel_))
            return answer;
    }
}

// Reads straight from the descriptor and keeps no buffer between calls. Input that ends before a
// line end still counts as an answer if at least one character came.
bool TerminalBackend::AskLine(std::string_view question, std::string* line) {
    if (bar_.drawn) EraseBar();
    Write(streams_.err, question);
    line->clear();
    bool any = false;
    for (;;) {
        char c = 0;
        // One byte at a time, so that nothing after the line end is consumed; it stays there for
        // the next question.
        ssize_t n = ::read(streams_.in, &c, 1);
        if (n < 0 && errno == EINTR) {
            // Ctrl-C at a question ends the run, as it would end any program there.
            if (sys::StopRequested())
                throw Stop(128 + sys::InterruptSignal(),
                           "stopped while asking \"" + FirstLine(question) + "\"");
            // Other signals only interrupted the read; it is taken up again with the characters so
            // far kept.
            continue;
        }
        if (n <= 0) return any;
        any = true;
        if (c == '\n') break;
        *line += c;
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

// A cancel comes back as true with the value "cancel"; false means only that an optional reply was
// not given. The check applies to typed answers alone, since a value given beforehand is returned
// without passing through it.
bool TerminalBackend::Take(Ask kind, std::string_view question, std::string* value,
                           const AnswerCheck& check) {
    value->clear();
    bool again = false;
    Reply* reply = FindReply(kind, question, &again);
    const std::string first = FirstLine(question);
    if (!reply)
        throw Stop(kUsageExit, "unexpected question \"" + first +
                                   "\": nothing given to this command answers it");
    // A used reply must not answer a second time, so its value is dropped here and the question
    // goes to the terminal or stops the run.
    std::optional<std::string> given = again ? std::nullopt : reply->value;
    if (!given && reply->optional && !again) {
        Out(Echo(question, "(none)"));
        return false;
    }
    if (!given) {
        if (!InputIsTerminal()) {
            throw Stop(kUsageExit,
                       again ? "\"" + first + "\" is asked again: the answer from " +
                                   reply->option + " was not taken"
                             : "missing answer to \"" + first + "\": give " + reply->option);
        }
        *value =
            AskOnTerminal(kind, question, *reply,
                          check ? check : checks_[static_cast<size_t>(reply - replies_.data())]);
        return true;
    }
    if (kind == Ask::Question) {
        *value = QuestionAnswer(*given);
        // Given answers follow the same forms as typed ones, "Y" becoming "yes", but a bad one
        // stops the run instead of being asked again.
        if (value->empty() || (*value == "cancel" && !questionHasCancel_))
            throw Stop(kUsageExit, "\"" + *given + "\" does not answer \"" + first + "\" (" +
                                       reply->option + ")");
    } else {
        *value = *given;
    }
    if (value->empty() && !reply->optional)
        throw Stop(kUsageExit, "an empty answer to \"" + first + "\": give " + reply->option);
    Out(Echo(question, *value));
    return true;
}

bool TerminalBackend::TakeFile(std::string_view title, bool save, std::string* path) {
    std::string given;
    // A chooser for opening shows only files that are there: a typed name of none is asked again.
    AnswerCheck exists;
    if (!save)
        exists = [](const std::string& typed) {
            std::error_code ec;
            return std::filesystem::exists(typed, ec) ? std::string() : "no such file: " + typed;
        };
    if (!Take(Ask::File, title, &given, exists)) return false;
    std::error_code ec;
    // Relative paths are resolved against the current directory now, so a later change of
    // directory does not alter the result.
    std::filesystem::path p = std::filesystem::absolute(given, ec);
    if (ec) throw Stop(kUsageExit, "cannot use the path \"" + given + "\"");
    // Works on the text alone: "/a/b/../c" becomes "/a/c" without looking at symbolic links.
    p = p.lexically_normal();
    // A chooser for opening shows only files that are there.
    if (!save && !std::filesystem::exists(p, ec)) throw Stop(kUsageExit, "no such file: " + given);
    *path = p.string();
    return true;
}

bool TerminalBackend::ChooseFile(const FileChooser& chooser, std::string* path) {
    return TakeFile(chooser.title, chooser.save, path);
}

bool TerminalBackend::BrowseForFolder(Window, const std::string& title, const std::string&,
                                      std::string* path) {
    // Asked as a file to open, so the path is already known to exist and only its type is left to
    // test.
    if (!TakeFile(title, false, path)) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(*path, ec))
        throw Stop(kUsageExit, "not a directory: " + *path);
    return true;
}

const HoldRule* TerminalBackend::HoldFor(std::string_view text) const {
    if (text.empty()) return nullptr;
    // The first rule in the order added wins, so a narrow rule has to be added before a wider one
    // that also matches.
    for (const HoldRule& rule : holds_)
        if (text.find(rule.match) != std::string_view::npos) return &rule;
    return nullptr;
}

void TerminalBackend::WaitForUser(std::string_view, bool timed) {
    const bool tty = InputIsTerminal();
    const bool counted = timed && holdSeconds_.has_value();
    const unsigned seconds = counted ? *holdSeconds_ : 0;
    // A counted wait is skipped only when set to 0 seconds, and so also runs without a terminal.
    // Any other wait needs a terminal, since nobody could press Enter.
    if (counted ? seconds == 0 : !tty) return;
    SignalCatcher catcher;
    if (counted) {
        Err("(waiting " + std::to_string(seconds) + " s; " +
            (tty ? "Enter or Ctrl-C ends the wait sooner)" : "SIGINT or SIGTERM ends it sooner)"));
    } else {
        Err("(press Enter to go on)");
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    // SIGINT and SIGTERM here are the user's OK; a hang-up ends the wait as a stop of the run.
    while (!catcher.Caught() && !sys::StopRequested()) {
        // Poll sleeps in slices of at most 200 ms, so a signal that lands between the loop's test
        // and the poll is still noticed soon. Near the deadline the slice shrinks to the time
        // left.
        int timeoutMs = 200;
        if (counted) {
            const long long left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) break;
            timeoutMs = static_cast<int>(std::min<long long>(timeoutMs, left));
        }
        struct pollfd input {
            streams_.in, POLLIN, 0
        };
        // Without a terminal no descriptor is passed and poll is just a sleep, so piped input is
        // neither read nor able to end the wait.
        int n = poll(&input, tty ? 1 : 0, timeoutMs);
        if (n <= 0 || !tty) continue;
        char buffer[256];
        // Characters typed without Enter are read and dropped, and the wait goes on.
        ssize_t got = ::read(streams_.in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Enter, or the end of input (Ctrl-D), ends the wait.
        if (got <= 0 || memchr(buffer, '\n', static_cast<size_t>(got))) break;
    }
}

// --- the Backend ---

bool TerminalBackend::WindowCreated(Window) {
    return true;
}

void TerminalBackend::WindowDestroyed(Window window) {
    // Closing a modal dialog leaves a running bar alone; closing another window ends it.
    if (!IsModal(window) && bar_.active) EndBar();
    lastLine_.erase(window);
}

void TerminalBackend::ControlChanged(Window window, int id, Change change, std::string_view text,
                                     int value) {
    const ControlKind kind = KindOf(window, id);
    if ((change == Change::ListAdd || change == Change::ListInsert) && !IsModal(window) &&
        kind == ControlKind::ListBox) {
        // Kept for Pump, which looks up the hold rule for the last line shown before it presses
        // the button.
        lastLine_[window] = std::string(text);
        Out(text);
    } else if (change == Change::Position && kind == ControlKind::ProgressBar) {
        int low = 0, high = 0;
        GetRange(window, id, &low, &high);
        // With a range of 0 to 200, position 50 gives 50 * 100 / 200 = 25. An empty range counts
        // as 0 instead of dividing by zero.
        Progress(high != low ? (value - low) * 100 / (high - low) : 0);
    }
}

// There is no loop: the handler runs once, and must have ended the dialog by the time it returns.
void TerminalBackend::RunModalLoop(Window window) {
    const DialogTemplate* t = TemplateOf(window);
    const std::string caption = t ? t->caption : std::string();
    auto handler = t ? handlers_.find(t->resource) : handlers_.end();
    if (handler == handlers_.end())
        throw Stop(kUsageExit, "unexpected window \"" + caption +
                                   "\": this command cannot answer it from the terminal");
    handler->second(window);
    if (!ModalEnded(window))
        throw Stop(kUsageExit, "the window \"" + caption + "\" stayed open after its answer");
}

Answer TerminalBackend::ShowMessageBox(Window, std::string_view text, std::string_view caption,
                                       BoxKind kind) {
    if (kind == BoxKind::YesNo || kind == BoxKind::YesNoCancel) {
        // Must be set before Take, since both the prompt and the test of the answer read it.
        questionHasCancel_ = kind == BoxKind::YesNoCancel;
        std::string answer;
        // False means an optional reply was not given; the box then gets its mildest answer,
        // Cancel where there is one and No otherwise.
        if (!Take(Ask::Question, text, &answer))
            return questionHasCancel_ ? Answer::Cancel : Answer::No;
        if (answer == "yes") return Answer::Yes;
        if (answer == "cancel") return Answer::Cancel;
        return Answer::No;
    }
    std::string line(caption);
    if (!line.empty()) line += ": ";
    if (kind == BoxKind::Error || kind == BoxKind::PlainError) {
        line += "error: ";
        ++errorBoxes_;
    } else if (kind == BoxKind::Warning) {
        line += "warning: ";
    }
    // Lines after the first are indented under the caption.
    for (char c : PlainLines(text)) {
        line += c;
        if (c == '\n') line += "    ";
    }
    const bool toErr =
        kind == BoxKind::Error || kind == BoxKind::PlainError || kind == BoxKind::Warning;
    Line(toErr ? streams_.err : streams_.out, line);
    // The wait comes after the text is printed, so the user can read what it is for.
    if (const HoldRule* rule = HoldFor(text)) WaitForUser(text, rule->timed);
    return Answer::Ok;
}

void TerminalBackend::Pump() {
    // An enabled OK button of a window that is not modal is a wait for the user: it is pressed.
    for (Window w : Windows()) {
        if (IsModal(w)) continue;
        for (int id : ControlIds(w)) {
            if (KindOf(w, id) != ControlKind::DefaultButton || !IsEnabled(w, id)) continue;
            // A copy, so the text stays valid whatever happens to the map meanwhile. A window
            // without a line yet yields an empty text, which gets no wait.
            const std::string last = lastLine_[w];
            if (const HoldRule* rule = HoldFor(last)) WaitForUser(last, rule->timed);
            UserClick(w, id);
            // One button per call: the click can change the windows, so the lists being walked are
            // not used after it.
            return;
        }
    }
}

// Returns at once with the code left by PostQuit and resets it, so that a later call does not
// report it again.
int TerminalBackend::RunMessageLoop() {
    int code = quitCode_;
    quitCode_ = 0;
    return code;
}

}  // namespace ui::terminal
